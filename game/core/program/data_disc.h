#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/mount_table.h"

// The data disc: the first CD-ROM mount (in mount-table order) whose volume label is
// "QRV_CD1" or whose root holds the file QRV_WIN.CD1, both in any case.

// Always true: a missing disc is no error. `drive` is the disc's mount path, or empty.
bool FindDataDisc(std::string& drive);

// The choice itself; hasMarker(mount path) tells whether the marker file is there.
std::string ChooseDataDisc(const std::vector<host::CdRomMount>& mounts,
                           const std::function<bool(const std::string&)>& hasMarker);

// The marker file QRV_WIN.CD1 (any case) at the root of `mountPath`.
bool HasDiscMarker(const std::string& mountPath);
