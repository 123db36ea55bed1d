#pragma once

#include <deque>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "host/message_box.h"

namespace qrvtest {

// Installs a message box hook for its lifetime: records every box and answers from a script
// (the first button once the script is used up). The previous hook is back afterwards.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(std::initializer_list<host::MessageAnswer> script = {});
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  // Queues the answer to a later box.
  void Answer(host::MessageAnswer answer);
  std::vector<host::MessageBoxCall> Calls() const;

 private:
  host::MessageAnswer Record(const host::MessageBoxCall& call);

  mutable std::mutex mutex_;
  std::deque<host::MessageAnswer> script_;
  std::vector<host::MessageBoxCall> calls_;
  host::MessageBoxHook previous_;
};

}  // namespace qrvtest
