/*
 * Answers message boxes without a user: the constructor installs Record as the hook, and Record
 * logs each call and takes the next scripted answer. The mutex guards the script and the log, so
 * boxes may come from other threads.
 */
#include "tests/support/message_box_recorder.h"

#include <utility>

namespace qrvtest {

MessageBoxRecorder::MessageBoxRecorder(std::initializer_list<host::MessageAnswer> script)
    : script_(script) {
  previous_ =
      host::SetMessageBoxHook([this](const host::MessageBoxCall& call) { return Record(call); });
}

// Nested recorders must be destroyed in reverse order, or a destroyed one's hook would be put
// back.
MessageBoxRecorder::~MessageBoxRecorder() { host::SetMessageBoxHook(std::move(previous_)); }

void MessageBoxRecorder::Answer(host::MessageAnswer answer) {
  const std::lock_guard lock(mutex_);
  script_.push_back(answer);
}

std::vector<host::MessageBoxCall> MessageBoxRecorder::Calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

host::MessageAnswer MessageBoxRecorder::Record(const host::MessageBoxCall& call) {
  const std::lock_guard lock(mutex_);
  calls_.push_back(call);
  if (script_.empty()) {
    return call.buttons == host::MessageButtons::kYesNo ? host::MessageAnswer::kYes
                                                        : host::MessageAnswer::kOk;
  }
  const host::MessageAnswer answer = script_.front();
  script_.pop_front();
  return answer;
}

}  // namespace qrvtest
