// Removing this machine's identifiers from what an upload sends: one redactor per upload, so that the
// same value gets the same placeholder in the file, its name and every field.
#pragma once

#include <string>
#include <string_view>

#include "redact/redactor.h"
#include "upload/manifest.h"

namespace pexlo::upload {

class UploadRedaction {
  public:
    // Learns the identifiers named by the system information's fields and the host's own names (the
    // computer's network name, the user and domain of the environment).
    explicit UploadRedaction(const Json& system_info);

    // Learns what the file holds, then replaces its bytes with the redacted text. A file whose bytes
    // could not be read is left without content, and is then never sent from its source.
    void redact_file(OutgoingFile& file);

    std::string text(std::string_view input) { return redactor_.text(input); }
    Json json(const Json& value) { return redactor_.json(value); }

  private:
    redact::Redactor redactor_;
};

}  // namespace pexlo::upload
