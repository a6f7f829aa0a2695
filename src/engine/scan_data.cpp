/*
 * Creates a record with its ten sections present but empty, drivers, software and processes as
 * lists and the rest as maps, so code that fills them finds the right kind.
 */
#include "engine/scan_data.h"

namespace pexlo::engine {

ScanData make_empty_scan_data() {
    ScanData data = ScanData::object();
    data["system"] = Json::object();
    data["performance"] = Json::object();
    data["network"] = Json::object();
    data["security"] = Json::object();
    data["hardware"] = Json::object();
    data["drivers"] = Json::array();
    data["software"] = Json::array();
    data["processes"] = Json::array();
    data["advice"] = Json::object();
    data["hardware_diagnostics"] = Json::object();
    return data;
}

}  // namespace pexlo::engine
