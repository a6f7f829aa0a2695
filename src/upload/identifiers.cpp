#include "upload/identifiers.h"

#include "platform/host.h"

namespace pexlo::upload {

UploadRedaction::UploadRedaction(const Json& system_info) {
    const auto& host = platform::host();
    redactor_.add_known(redact::IdentifierKind::ComputerName, host.network_name());
    for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
        if (const auto value = host.env(name)) redactor_.add_known(redact::IdentifierKind::ComputerName, *value);
    }
    for (const char* name : {"USERNAME", "USER", "LOGNAME"}) {
        if (const auto value = host.env(name)) redactor_.add_known(redact::IdentifierKind::UserName, *value);
    }
    for (const char* name : {"USERDOMAIN", "USERDNSDOMAIN"}) {
        if (const auto value = host.env(name)) redactor_.add_known(redact::IdentifierKind::DomainName, *value);
    }
    if (!system_info.is_null()) redactor_.scan(system_info);
}

void UploadRedaction::redact_file(OutgoingFile& file) {
    file.content_required = true;
    if (!file.content) return;
    redactor_.scan(std::string_view(*file.content));
    file.content = redactor_.text(*file.content);
    file.size = file.content->size();
}

}  // namespace pexlo::upload
