#pragma once

// How the program came to its end.
struct ProgramEnd {
  // The last pass's result: 0 a quit command or an error the pass showed, 1 a closed window (its
  // close button or a close signal), also a resume that could not load save slot 0.
  int lastPass = 0;
  // A start-up step failed or a start-up question was answered No (ReportStartFailure).
  bool startFailed = false;
  // A resume from save slot 0 failed (ResumeFailed).
  bool resumeFailed = false;
};

// The process's exit status: kStartFailedStatus after a failed start or resume, so that a
// launcher or a script can tell them from a clean end; 0 for every other end.
int ExitStatus(const ProgramEnd& end);
