/*
 * Answers WQL queries from recorded JSON instances in two stages. parse has tokenize cut the text
 * into a flat token list, which Parser reads by recursive descent to build a tree of Condition
 * nodes that the Query holds as constant data. matches walks that tree with holds for one
 * instance; select does so over a list and cuts each hit down to the chosen properties. Syntax
 * errors surface as QueryError during parsing, while a test whose values cannot be compared is
 * simply false. Neither matches nor select looks at class_name, so the caller has to pass
 * instances of that class.
 */
#include "platform/replay/wql.h"

#include <cctype>
#include <optional>

#include "platform/text.h"

namespace pexlo::platform::wql {

using json = nlohmann::ordered_json;

enum class Op { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like, NotLike, IsNull, IsNotNull };

// One node of the WHERE tree. And and Or need exactly two operands and Not exactly one, because
// holds indexes them without checking. IS NULL and IS NOT NULL leave the literal null, and holds
// decides them before reading it.
struct Condition {
    enum class Kind { And, Or, Not, Test } kind = Kind::Test;
    std::vector<std::shared_ptr<const Condition>> operands;  // And, Or, Not
    std::string property;                                    // Test
    Op op = Op::Equal;
    json literal;
};

namespace {

// Text holds the characters without their quotes and escapes, so only kind tells the quoted 'AND'
// from the keyword AND.
struct Token {
    enum class Kind { Word, Text, Number, Symbol, End } kind = Kind::End;
    std::string text;
};

// Each branch consumes at least one character or throws, so the loop ends. Size>=10 becomes Word
// Size, Symbol >=, Number 10, End.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_space(c)) {
            ++i;
        } else if (c == '\'' || c == '"') {
            // Only the quote that opened the text closes it, so "it's" needs no escape.
            std::string value;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                // A backslash makes the next character literal, whatever it is: 'C:\\Temp' yields
                // C:\Temp, but 'C:\Temp' yields C:Temp. This must come before the test for the
                // closing quote, or \' would end the text.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    value.push_back(text[i + 1]);
                    i += 2;
                } else if (text[i] == c) {
                    closed = true;
                    ++i;
                    break;
                } else {
                    value.push_back(text[i++]);
                }
            }
            if (!closed) throw QueryError("unterminated text in WQL query");
            tokens.push_back({Token::Kind::Text, std::move(value)});
        } else if ((c >= '0' && c <= '9') || ((c == '-' || c == '+') && i + 1 < text.size() &&
                                               text[i + 1] >= '0' && text[i + 1] <= '9')) {
            // Steps over the sign or first digit. The scan takes digits and points only: 1.2.3
            // becomes one token that literal() rejects, and 1e5 splits into Number 1 and Word e5.
            const auto start = i++;
            while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
            tokens.push_back({Token::Kind::Number, std::string(text.substr(start, i - start))});
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const auto start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            tokens.push_back({Token::Kind::Word, std::string(text.substr(start, i - start))});
        } else if (c == '<' || c == '>' || c == '!') {
            std::string symbol(1, c);
            // Takes the longer symbol first, so <= is not read as < followed by a stray =.
            if (i + 1 < text.size() && (text[i + 1] == '=' || (c == '<' && text[i + 1] == '>'))) {
                symbol.push_back(text[i + 1]);
            }
            if (symbol == "!") throw QueryError("unexpected '!' in WQL query");
            i += symbol.size();
            tokens.push_back({Token::Kind::Symbol, symbol});
        } else if (c == '=' || c == ',' || c == '(' || c == ')' || c == '*') {
            tokens.push_back({Token::Kind::Symbol, std::string(1, c)});
            ++i;
        } else {
            throw QueryError(std::string("unexpected character '") + c + "' in WQL query");
        }
    }
    // The End token keeps the list from being empty, so Parser can look at the current token
    // without a bounds check.
    tokens.push_back({Token::Kind::End, {}});
    return tokens;
}

// Each method starts at the current token and leaves position_ just after what it read. word and
// symbol advance only on a match, so the callers can probe one alternative after another without
// backing up.
class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Query query() {
        Query parsed;
        expect_word("SELECT");
        if (symbol("*")) {
            // every property
        } else {
            do {
                // Keywords are not reserved here: any Word passes as a name. In SELECT FROM X,
                // FROM is taken as the property and the query then fails at X.
                parsed.properties.push_back(identifier("property name"));
            } while (symbol(","));
        }
        expect_word("FROM");
        parsed.class_name = identifier("class name");
        if (word("WHERE")) parsed.where = disjunction();
        // Without this check, whatever follows a complete condition would be dropped silently, as
        // the b in WHERE a = 1 b.
        if (peek().kind != Token::Kind::End) throw QueryError("unexpected \"" + peek().text + "\" in WQL query");
        return parsed;
    }

  private:
    const Token& peek() const { return tokens_[position_]; }
    // Stays on the End token instead of passing it, which keeps position_ a valid index.
    Token next() { return tokens_[position_ < tokens_.size() - 1 ? position_++ : position_]; }

    bool word(std::string_view keyword) {
        // Only the token is converted to upper case, so callers must pass the keyword in capitals.
        if (peek().kind == Token::Kind::Word && upper(peek().text) == keyword) {
            ++position_;
            return true;
        }
        return false;
    }
    void expect_word(std::string_view keyword) {
        if (!word(keyword)) throw QueryError("expected " + std::string(keyword) + " in WQL query");
    }
    bool symbol(std::string_view wanted) {
        if (peek().kind == Token::Kind::Symbol && peek().text == wanted) {
            ++position_;
            return true;
        }
        return false;
    }
    std::string identifier(std::string_view what) {
        if (peek().kind != Token::Kind::Word) throw QueryError("expected a " + std::string(what) + " in WQL query");
        return next().text;
    }

    std::shared_ptr<const Condition> disjunction() {
        // The nesting of the methods sets the precedence: a OR b AND c reads a here, then
        // conjunction takes b AND c whole, giving Or(a, And(b, c)). Repeated ORs group to the
        // left.
        auto left = conjunction();
        while (word("OR")) left = combine(Condition::Kind::Or, left, conjunction());
        return left;
    }
    std::shared_ptr<const Condition> conjunction() {
        auto left = negation();
        while (word("AND")) left = combine(Condition::Kind::And, left, negation());
        return left;
    }
    std::shared_ptr<const Condition> negation() {
        if (word("NOT")) {
            auto node = std::make_shared<Condition>();
            node->kind = Condition::Kind::Not;
            // Recurses into negation rather than conjunction, so NOT a AND b means (NOT a) AND b,
            // and NOT NOT a is accepted.
            node->operands.push_back(negation());
            return node;
        }
        if (symbol("(")) {
            // Parentheses start again at the lowest precedence and leave no node of their own.
            auto inner = disjunction();
            if (!symbol(")")) throw QueryError("expected ')' in WQL query");
            return inner;
        }
        return test();
    }
    std::shared_ptr<const Condition> test() {
        auto node = std::make_shared<Condition>();
        node->property = identifier("property name");
        if (word("IS")) {
            node->op = word("NOT") ? Op::IsNotNull : Op::IsNull;
            expect_word("NULL");
            return node;
        }
        if (word("NOT")) {
            // Like every comparison, NOT LIKE is false for a null value.
            expect_word("LIKE");
            node->op = Op::NotLike;
            node->literal = literal();
            return node;
        }
        if (word("LIKE")) {
            node->op = Op::Like;
        } else {
            // At the end of the query this yields the End token, which the kind check turns into a
            // QueryError.
            const auto op = next();
            if (op.kind != Token::Kind::Symbol) throw QueryError("expected a comparison in WQL query");
            if (op.text == "=") node->op = Op::Equal;
            else if (op.text == "<>" || op.text == "!=") node->op = Op::NotEqual;
            else if (op.text == "<") node->op = Op::Less;
            else if (op.text == ">") node->op = Op::Greater;
            else if (op.text == "<=") node->op = Op::LessEqual;
            else if (op.text == ">=") node->op = Op::GreaterEqual;
            else throw QueryError("expected a comparison in WQL query");
        }
        node->literal = literal();
        return node;
    }
    json literal() {
        const auto token = next();
        switch (token.kind) {
            case Token::Kind::Text:
                return token.text;
            case Token::Kind::Number: {
                // Numbers are kept as double, so the literal 5 is stored as 5.0.
                const auto value = parse_number(token.text);
                if (!value) throw QueryError("bad number \"" + token.text + "\" in WQL query");
                return *value;
            }
            case Token::Kind::Word: {
                const auto keyword = upper(token.text);
                if (keyword == "TRUE") return true;
                if (keyword == "FALSE") return false;
                if (keyword == "NULL") return nullptr;
                break;
            }
            default:
                break;
        }
        throw QueryError("expected a value in WQL query");
    }
    static std::shared_ptr<const Condition> combine(Condition::Kind kind, std::shared_ptr<const Condition> left,
                                                    std::shared_ptr<const Condition> right) {
        auto node = std::make_shared<Condition>();
        node->kind = kind;
        node->operands = {std::move(left), std::move(right)};
        return node;
    }

    std::vector<Token> tokens_;
    std::size_t position_ = 0;
};

// The property as the instance spells its name (WMI names are case-insensitive); end() when absent.
json::const_iterator find_property(const json& instance, const std::string& name) {
    // The instance must be an object, since key() throws on iterators of other JSON values; both
    // callers check first. If names differ only in case, the first recorded one wins.
    const auto wanted = lower(name);
    for (auto it = instance.begin(); it != instance.end(); ++it) {
        if (lower(it.key()) == wanted) return it;
    }
    return instance.end();
}

const json* property_of(const json& instance, const std::string& name) {
    // The returned pointer points into the instance and lives no longer than it.
    if (!instance.is_object()) return nullptr;
    const auto it = find_property(instance, name);
    return it == instance.end() ? nullptr : &*it;
}

std::optional<double> as_number(const json& value) {
    // Booleans count as 1 and 0, so a recorded true equals both TRUE and 1.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return parse_number(value.get<std::string>());
    return std::nullopt;
}

// -1, 0, 1, or nullopt when the two cannot be compared.
std::optional<int> compare(const json& value, const json& literal) {
    // Two texts compare as texts even if both look like numbers: '10' sorts before '9'. If either
    // side is not a text, both are read as numbers, so a recorded "10" is greater than the literal
    // 9.
    if (literal.is_string() && value.is_string()) {
        const auto a = lower(value.get<std::string>());
        const auto b = lower(literal.get<std::string>());
        return a < b ? -1 : (a == b ? 0 : 1);
    }
    const auto a = as_number(value);
    const auto b = as_number(literal);
    if (!a || !b) return std::nullopt;
    return *a < *b ? -1 : (*a == *b ? 0 : 1);
}

// % is any run of characters, _ any one character; without regard to case.
bool like(std::string_view text, std::string_view pattern) {
    // star is the position of the latest % in the pattern, mark the text position where its run
    // currently ends. For abcbd against a%bd, the first b matches but c does not match d; the run
    // then grows to b and to bc, after which bd matches the rest.
    std::size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '_' || lower_char(pattern[p]) == lower_char(text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    return p == pattern.size();
}

bool holds(const Condition& condition, const json& instance) {
    switch (condition.kind) {
        case Condition::Kind::And:
            return holds(*condition.operands[0], instance) && holds(*condition.operands[1], instance);
        case Condition::Kind::Or:
            return holds(*condition.operands[0], instance) || holds(*condition.operands[1], instance);
        case Condition::Kind::Not:
            // A plain inversion, with no third state for null: NOT (Size = 1) holds for an
            // instance without Size, whereas Size <> 1 does not.
            return !holds(*condition.operands[0], instance);
        case Condition::Kind::Test:
            break;
    }
    const json* value = property_of(instance, condition.property);
    // An absent property and a recorded null are treated alike.
    const bool missing = value == nullptr || value->is_null();
    if (condition.op == Op::IsNull) return missing;
    if (condition.op == Op::IsNotNull) return !missing;
    // A comparison with the literal NULL is false for every instance; only IS NULL finds nulls.
    if (missing || condition.literal.is_null()) return false;
    if (condition.op == Op::Like || condition.op == Op::NotLike) {
        // A recorded number or boolean satisfies neither LIKE nor NOT LIKE.
        if (!value->is_string() || !condition.literal.is_string()) return false;
        return like(value->get<std::string>(), condition.literal.get<std::string>()) == (condition.op == Op::Like);
    }
    const auto order = compare(*value, condition.literal);
    // Values that cannot be compared, such as the text abc with 5, fail every operator, <>
    // included.
    if (!order) return false;
    switch (condition.op) {
        case Op::Equal: return *order == 0;
        case Op::NotEqual: return *order != 0;
        case Op::Less: return *order < 0;
        case Op::Greater: return *order > 0;
        case Op::LessEqual: return *order <= 0;
        case Op::GreaterEqual: return *order >= 0;
        default: return false;
    }
}

}  // namespace

Query parse(std::string_view text) {
    return Parser(tokenize(text)).query();
}

bool matches(const Query& query, const json& instance) {
    return query.where == nullptr || holds(*query.where, instance);
}

std::vector<json> select(const Query& query, const std::vector<json>& instances) {
    std::vector<json> selected;
    for (const auto& instance : instances) {
        if (!matches(query, instance)) continue;
        if (query.properties.empty()) {
            selected.push_back(instance);
            continue;
        }
        json reduced = json::object();
        for (const auto& name : query.properties) {
            const auto it = instance.is_object() ? find_property(instance, name) : instance.end();
            // The result takes the instance's spelling but the query's order: SELECT size, name on
            // {"Name": "a", "SIZE": 1} gives {"SIZE": 1, "Name": "a"}. An absent property appears
            // under the query's spelling.
            if (it != instance.end()) reduced[it.key()] = *it;
            else reduced[name] = nullptr;
        }
        selected.push_back(std::move(reduced));
    }
    return selected;
}

}  // namespace pexlo::platform::wql
