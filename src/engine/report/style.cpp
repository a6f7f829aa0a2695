/*
 * Supplies the report's style rules as one constant text, so the document can carry its styling
 * inside itself and needs no separate style file.
 */
#include "engine/report/document.h"

namespace pexlo::engine::report {

// The view points at a string literal, which lives as long as the program, so callers may keep it
// without copying.
std::string_view style_sheet() {
    // In the raw literal, quotes and backslashes need no escaping, but a closing parenthesis
    // followed by a double quote would end it. Tabs depend on the active class: tab-content is
    // hidden until it also has active, so a page with no active tab shows no tab content.
    return R"(body { font-family: Arial, sans-serif; margin: 20px; background-color: #f4f4f4; }
.container { max-width: 1200px; margin: 0 auto; background: white; padding: 20px; border-radius: 8px; box-shadow: 0 0 10px rgba(0,0,0,0.1); }
.header { text-align: center; margin-bottom: 30px; }
.header h1 { color: #333; }
.tabs { display: flex; border-bottom: 2px solid #ddd; margin-bottom: 20px; flex-wrap: wrap; }
.tab-button { padding: 10px 20px; background: #f1f1f1; border: none; cursor: pointer; font-size: 16px; margin-right: 5px; margin-bottom: 5px; }
.tab-button.active { background: #007bff; color: white; }
.tab-content { display: none; padding: 20px; border: 1px solid #ddd; border-top: none; }
.tab-content.active { display: block; }
.section { margin-bottom: 20px; }
.section h3 { color: #007bff; border-bottom: 1px solid #eee; padding-bottom: 5px; }
.item { padding: 10px; margin: 5px 0; border-left: 4px solid #ddd; }
.critical { border-left-color: #dc3545; background: #f8d7da; }
.recommended { border-left-color: #ffc107; background: #fff3cd; }
.optional { border-left-color: #17a2b8; background: #d1ecf1; }
.informative { border-left-color: #6c757d; background: #e2e3e5; }
.okay { border-left-color: #28a745; background: #d4edda; }
.no-data { text-align: center; color: #999; font-style: italic; padding: 20px; }
ul { list-style-type: disc; padding-left: 20px; }
table { width: 100%; border-collapse: collapse; margin: 10px 0; }
th, td { border: 1px solid #ddd; padding: 8px; text-align: left; }
th { background-color: #f2f2f2; }
.note { font-style: italic; color: #666; }
)";
}

}  // namespace pexlo::engine::report
