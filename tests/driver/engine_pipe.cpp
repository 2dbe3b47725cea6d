/*
 * Runs the engine as a child process and talks to it through two pipes, one for its input and one
 * for its standard output and error together. ReadSome appends what arrives to output_, and the
 * waiting methods call it until their deadline or the end of the output. A descriptor of -1 marks
 * a closed end.
 */
#include "driver/engine_pipe.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <vector>

namespace {
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

EnginePipe::EnginePipe(const std::string& args) {
  // A write to an engine that has ended must fail, not kill the tests.
  signal(SIGPIPE, SIG_IGN);
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
  std::vector<std::string> words;
  std::istringstream split(args);
  for (std::string w; split >> w;) words.push_back(w);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    dup2(from_child[1], 2);
    close(to_child[0]);
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QUELM_EXE));
    for (auto& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    execv(QUELM_EXE, argv.data());
    _exit(127);
  }
  // The parent must drop its copy of the child's write end, or read would not report the end of
  // output once the engine exits.
  close(to_child[0]);
  close(from_child[1]);
  in_fd_ = to_child[1];
  out_fd_ = from_child[0];
}

EnginePipe::~EnginePipe() {
  CloseInput();
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
}

void EnginePipe::Send(const std::string& line) {
  std::string text = line + "\n";
  if (in_fd_ >= 0) {
    ssize_t ignored = write(in_fd_, text.data(), text.size());
    (void)ignored;
  }
}

void EnginePipe::CloseInput() {
  if (in_fd_ >= 0) close(in_fd_);
  in_fd_ = -1;
}

void EnginePipe::Signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

bool EnginePipe::ReadSome(int timeout_ms) {
  if (out_fd_ < 0) return false;
  pollfd p = {out_fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  ssize_t got = read(out_fd_, buffer, sizeof buffer);
  if (got <= 0) {
    close(out_fd_);
    out_fd_ = -1;
    return false;
  }
  output_.append(buffer, got);
  return true;
}

// The search starts at mark_, just past the previous match, so successive calls must expect texts
// in the order they are printed.
bool EnginePipe::WaitFor(const std::string& text, double seconds) {
  double end = Now() + seconds;
  for (;;) {
    size_t at = output_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    double left = end - Now();
    if (left <= 0 || out_fd_ < 0) return false;
    // The added millisecond keeps a remainder such as 0.4 ms from becoming a zero timeout and a
    // busy loop.
    ReadSome((int)(left * 1000) + 1);
  }
}

void EnginePipe::Drain(double seconds) {
  double end = Now() + seconds;
  for (double left; (left = end - Now()) > 0 && out_fd_ >= 0;) ReadSome((int)(left * 1000) + 1);
}

// Reads until the output closes before polling for the exit, since an engine blocked on a full
// pipe could not end. Returns -1 at the deadline; death by signal 9 gives 128 + 9 = 137.
int EnginePipe::WaitExit(double seconds) {
  double end = Now() + seconds;
  while (out_fd_ >= 0 && Now() < end) ReadSome(100);
  for (;;) {
    int rc;
    pid_t done = waitpid(pid_, &rc, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    }
    if (Now() >= end) return -1;
    usleep(10000);
  }
}
