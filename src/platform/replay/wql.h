// A small WQL evaluator for the replay host: a profile records the instances of a class, and a query
// with a simple WHERE clause is answered from them as WMI would, so profiles record classes rather
// than query strings.
//
// Understood: SELECT * | property, ... FROM class [WHERE condition], where a condition combines
// comparisons (=, <>, !=, <, >, <=, >=), LIKE (with % and _), IS [NOT] NULL, NOT, AND, OR and
// parentheses. Texts compare without regard to case, as WMI compares them.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pexlo::platform::wql {

// A query that is not WQL this evaluator understands (WMI's "invalid query").
class QueryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Condition;

struct Query {
    std::string class_name;
    std::vector<std::string> properties;  // empty for SELECT *
    std::shared_ptr<const Condition> where;  // null without WHERE
};

// Throws QueryError for anything it cannot read.
Query parse(std::string_view text);

// Whether the instance satisfies the query's WHERE clause (always, without one).
bool matches(const Query& query, const nlohmann::ordered_json& instance);

// The instances that satisfy the query, each holding only the selected properties (absent ones as
// null), in the recorded order.
std::vector<nlohmann::ordered_json> select(const Query& query, const std::vector<nlohmann::ordered_json>& instances);

}  // namespace pexlo::platform::wql
