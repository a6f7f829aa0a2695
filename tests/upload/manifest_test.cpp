// The manifest read from a prepared payload: its entries, its lines and its record in the logs.
#include "upload/manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>

#include "support/temp_dir.h"

namespace pexlo::upload {
namespace {

using ::testing::ElementsAre;

// Gives the file a size but no content, because a manifest is made from sizes and names and does
// not need the report's bytes.
UploadPayload http_payload() {
    UploadPayload payload;
    payload.destination = "https://reports.test/api";
    payload.file.field = "report";
    payload.file.name = "r.html";
    payload.file.size = 1200;
    // The literal is split after \xbc because a hex escape takes in as many hex digits as follow,
    // and the "f" would become part of it.
    payload.fields = {{"scan_type", "full"}, {"model", "Pr\xc3\xbc" "fstand"}};  // 10 bytes, 9 characters
    return payload;
}

TEST(UploadManifest, ListsTheFileThenEveryFieldInBytes) {
    const auto manifest = manifest_of(http_payload());
    // The file's 1200 bytes, 4 for "full" and 10 for the model make 1214. Field names and the
    // overhead of the request are not counted.
    EXPECT_EQ(manifest.total_bytes(), 1200u + 4u + 10u);
    EXPECT_THAT(manifest_lines(manifest),
                ElementsAre("What will be sent (HTTP to https://reports.test/api):", "   File r.html: 1200 bytes",
                            "   Field scan_type: 4 bytes", "   Field model: 10 bytes", "   Total: 1214 bytes"));
    const auto json = manifest_json(manifest);
    // Comparing the dumped text and not the parsed values also fixes the order of the keys.
    EXPECT_EQ(json.dump(),
              R"({"method":"HTTP","destination":"https://reports.test/api","identifiers_removed":false,)"
              R"("files":[{"name":"r.html","bytes":1200}],"fields":[{"name":"scan_type","bytes":4},)"
              R"({"name":"model","bytes":10}],"total_bytes":1214})");
}

TEST(UploadManifest, SaysWhenIdentifiersAreRemovedAndWhenASizeIsNotKnown) {
    UploadPayload payload;
    payload.ftp = true;
    payload.destination = "ftp://192.0.2.10:21/Reports/";
    // The size is left unset, which is not the same as zero. The printed line says it is still to
    // come, the total counts only known bytes, and the JSON holds null.
    payload.file.name = "PEXLO_Report_full_S.html";
    payload.identifiers_removed = true;
    const auto manifest = manifest_of(payload);
    EXPECT_THAT(manifest_lines(manifest),
                ElementsAre("What will be sent (FTP to ftp://192.0.2.10:21/Reports/), identifiers removed:",
                            "   File PEXLO_Report_full_S.html: size known once the scan has run",
                            "   Total: 0 bytes and what the scan writes"));
    EXPECT_TRUE(manifest_json(manifest)["files"][0]["bytes"].is_null());
}

TEST(UploadManifest, DestinationsNeverCarryCredentials) {
    for (const auto& [url, shown] : std::vector<std::pair<std::string, std::string>>{
             {"https://u:pw@reports.test/api", "https://reports.test/api"},
             {"https://user@reports.test:8443/a?b=c@d", "https://reports.test:8443/a?b=c@d"},
             {"https://reports.test/a@b", "https://reports.test/a@b"},
             {"http://a:b@c@192.0.2.7/x", "http://192.0.2.7/x"},
             {"reports.test/upload", "reports.test/upload"}}) {
        EXPECT_EQ(address_without_credentials(url), shown) << url;
    }
}

TEST(UploadManifest, OutgoingFileKeepsTheBytesOrOnlyTheSize) {
    const testing_support::TempDir folder;
    // The length is given because a string built from a plain literal would end at the zero byte
    // and hold two bytes instead of four.
    const auto source = folder.write("r.html", std::string("ab\0c", 4));

    const auto sized = outgoing_file(source, /*keep_content=*/false);
    EXPECT_EQ(sized.size, 4u);
    EXPECT_FALSE(sized.content);
    const auto kept = outgoing_file(source, /*keep_content=*/true);
    EXPECT_EQ(kept.content, std::string("ab\0c", 4));
    EXPECT_EQ(kept.size, 4u);
    // The stream returned by open_outgoing lives until the end of this statement, which is long
    // enough for the string to read all of it.
    std::string read(std::istreambuf_iterator<char>(*open_outgoing(kept)), {});
    EXPECT_EQ(read, std::string("ab\0c", 4));

    // A file whose identifiers were to be removed is never sent from its source, even once it is readable.
    auto unread = sized;
    // The source file still exists here, so the exception comes from the flag together with the
    // absent content.
    unread.content_required = true;
    EXPECT_THROW(open_outgoing(unread), std::runtime_error);

    // A missing file is not an error when the entry is made, with or without content. It shows as
    // an unset size, and the exception comes when the entry is opened.
    for (const bool keep : {false, true}) {
        const auto missing = outgoing_file(folder.path() / "none.html", keep);
        EXPECT_FALSE(missing.size) << keep;
        EXPECT_THROW(open_outgoing(missing), std::runtime_error);
    }
}

}  // namespace
}  // namespace pexlo::upload
