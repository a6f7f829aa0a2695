#include "engine/progress.h"

#include <fstream>
#include <string>

#include "app/engine_protocol.h"

namespace pexlo::engine {

void write_progress(int value, std::string_view step) {
    // A file that cannot be opened leaves the stream failed and the write is dropped; the window keeps
    // showing the last value it read.
    std::ofstream out{std::string(app::PROGRESS_FILE), std::ios::binary | std::ios::trunc};
    out << app::progress_text(value, step);
}

int component_progress(int index, int count) {
    return count <= 0 ? 15 : 15 + (70 * index) / count;
}

}  // namespace pexlo::engine
