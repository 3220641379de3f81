#include "app/StandardInput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace prplay {

bool readStandardInput(size_t maxBytes, std::string *bytes, std::string *error) {
    bytes->clear();
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            *error = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        if (count == 0) {
            return true;
        }
        // Past the cap by one chunk at most before it is refused.
        if (bytes->size() + static_cast<size_t>(count) > maxBytes) {
            *error = "standard input holds more than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        bytes->append(chunk, static_cast<size_t>(count));
    }
}

}  // namespace prplay
