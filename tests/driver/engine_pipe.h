// Drives the engine executable through pipes, for tests that must interleave
// input with the engine's output (stop a search, answer during pondering).
// Every wait has a time limit, so a test fails instead of hanging.
#pragma once
#include <sys/types.h>

#include <string>

class EnginePipe {
 public:
  explicit EnginePipe(const std::string& args = "");
  ~EnginePipe();  // kills the engine if it still runs
  EnginePipe(const EnginePipe&) = delete;
  EnginePipe& operator=(const EnginePipe&) = delete;

  void Send(const std::string& line);  // the line and its line end
  void CloseInput();
  void Signal(int sig);

  // Waits until text appears in the output after the point reached by the
  // previous successful wait; true when it did within the time.
  bool WaitFor(const std::string& text, double seconds = 30);
  // Waits for the engine to end; its exit status, or -1 (killed) on time-out.
  int WaitExit(double seconds = 30);
  // Reads what arrives during the given time.
  void Drain(double seconds);

  const std::string& Output() const { return output_; }
  // The output after the point reached by the last successful WaitFor.
  std::string Rest() const { return output_.substr(mark_); }

 private:
  bool ReadSome(int timeout_ms);
  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  std::string output_;
  size_t mark_ = 0;
  bool exited_ = false;
};
