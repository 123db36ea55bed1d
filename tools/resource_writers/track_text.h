#pragma once

#include <string>

#include "tools/resource_writers/track_writer.h"

namespace qrvtools {

// A keyframe track described in text, one statement a line ('#' at a line's start: a comment):
//   frames <count>                 the word at offset 0
//   channel <components>           a channel, its keys on the following lines until "end"
//   node <lookAhead>               a node of 9 components (position, angles, scale), keys until
//                                  "end"
//   camera <lookAhead> <field of view>
//                                  the camera record after the nodes (radians), keys until "end"
//   key <time> <value> .. [linear] [tcb <tension> <continuity> <bias>]
//   value <value> ..               entries of the value table
//   key-record <time> <linear> <tension> <continuity> <bias>
//   channel-record <components> <firstValue> <firstKey> <keyCount>
//   node-record <components> <firstValue> <firstKey> <keyCount> <word16> <lookAhead> <word24>
//   tail <byte> ..                 raw bytes appended after the nodes
//   header <word>                  the word at offset 20
//   counts <values> <keys> <channels> <nodes>
//                                  the header's counts, when they should not be the tables'
// Numbers are decimal (integers also 0x hex). Errors throw std::invalid_argument naming the line.
TrackSpec ParseTrackText(const std::string& text);

// The raw statements that give back `spec` byte for byte.
std::string TrackText(const TrackSpec& spec);

}  // namespace qrvtools
