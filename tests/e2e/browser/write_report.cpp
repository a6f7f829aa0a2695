// Writes the engine report of a recorded ScanData (a JSON file) to an HTML file, for the browser test.
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/report/report.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: write_report SCAN_DATA.json REPORT.html\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const auto data = pexlo::engine::ScanData::parse(in);
        pexlo::platform::write_file_atomic(argv[2], pexlo::engine::generate_html_report(data));
    } catch (const std::exception& error) {
        std::cerr << "write_report: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
