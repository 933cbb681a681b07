#include "platform/standard_output.h"

#include "platform/windows/system_text.h"

void prepareStandardOutput() {
  // Nothing to do: the writes go past the C library, so no text mode turns LF into CR LF.
}

void writeStandardError(std::string_view text) { writeErrorText(text); }

int writeStandardOutput(const char* data, std::size_t size) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (size > 0) {
    const DWORD chunk = size > (1u << 24) ? (1u << 24) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(output, data, chunk, &written, nullptr)) {
      const DWORD error = ::GetLastError();
      // The reader went away (head, a closed pager): the pipeline's end, not a fault to report.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) ::ExitProcess(1);
      return errnoOf(error);
    }
    data += written;
    size -= written;
  }
  return 0;
}
