// The program's standard output. The stream over descriptor 1 writes
// through this buffer, which checks every write and keeps the system's
// reason for the first that failed (a full disk, a failing device, a pipe
// whose reader is gone when SIGPIPE is ignored); later output is dropped.
// When the program ends, Finish writes what is buffered and closes the
// descriptor (a file system may report a lost write only then), and a
// failure is reported on standard error ("Error: ...") and turns the exit
// status into 1: output that did not arrive is never reported as a success.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

class StandardOutputBuffer final : public std::streambuf {
 public:
  explicit StandardOutputBuffer(int fd);
  ~StandardOutputBuffer() override;
  StandardOutputBuffer(const StandardOutputBuffer&) = delete;
  StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;

  // Writes what is buffered and closes the descriptor; returns `status`, or
  // 1 when any write or the close failed and `status` was 0, after the
  // message on `err`.
  int Finish(std::ostream& err, int status);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool WriteAll(const char* data, std::size_t size);
  bool Drain();

  int fFd;
  bool fbClosed = false;
  int fError = 0; // errno of the first failure; 0 while all went well
  std::string fBuffer;
};
