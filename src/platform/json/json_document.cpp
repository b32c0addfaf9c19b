#include "platform/json/json.h"

#include <unordered_map>
#include <unordered_set>

namespace tall {

namespace {

// The DOM builder, plus the byte position of the error: nlohmann reports number overflow as an
// out-of-range exception without one, but every error reaches parse_error with its position.
struct PositionedSax : nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;
  explicit PositionedSax(Json& root) : Base(root, false) {}
  bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& ex) {
    failed = true;
    this->position = position;
    message = ex.what();
    // A number too large for a double is reported after it is read; its start is clearer.
    if (ex.id == 406 && lastToken.size() < position) this->position = position - lastToken.size() + 1;
    return false;
  }
  bool failed = false;
  size_t position = 0;
  std::string message;
};

// nlohmann's text starts with "[json.exception...] parse error at line L, column C: "; the
// place is given separately, so only the reason stays.
std::string syntaxReason(const std::string& what) {
  size_t syntax = what.find("syntax error");
  if (syntax != std::string::npos) return what.substr(syntax);
  size_t bracket = what.find("] ");
  return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte offsets of the values named by `wanted`, from a scan of text that is known to be valid JSON.
class OffsetScanner {
 public:
  OffsetScanner(std::string_view text, const std::unordered_set<std::string>& wanted)
      : text_(text), wanted_(wanted) {}

  std::unordered_map<std::string, size_t> run() {
    // Iterative, so that deep nesting cannot exhaust the stack.
    struct Frame {
      bool object;
      size_t index;
      size_t pointerLength;
    };
    std::vector<Frame> stack;
    std::string pointer;
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    bool expectValue = true;
    while (true) {
      skipSpace();
      if (i_ >= text_.size()) break;
      if (expectValue) {
        if (wanted_.count(pointer)) found_.emplace(pointer, i_);
        char c = text_[i_];
        if (c == '{' || c == '[') {
          ++i_;
          stack.push_back({c == '{', 0, pointer.size()});
          skipSpace();
          if (i_ < text_.size() && (text_[i_] == '}' || text_[i_] == ']')) {
            ++i_;
            stack.pop_back();
            expectValue = false;
            continue;
          }
          if (c == '{') {
            pointer += "/" + pointerToken(readKey());
          } else {
            pointer += "/0";
          }
          continue;
        }
        if (c == '"') {
          skipString();
        } else {
          while (i_ < text_.size() && !isSpace(text_[i_]) && text_[i_] != ',' && text_[i_] != '}' &&
                 text_[i_] != ']') {
            ++i_;
          }
        }
        expectValue = false;
        continue;
      }
      if (stack.empty()) break;
      Frame& f = stack.back();
      pointer.resize(f.pointerLength);
      char c = text_[i_++];
      if (c == ',') {
        ++f.index;
        if (f.object) {
          skipSpace();
          pointer += "/" + pointerToken(readKey());
        } else {
          pointer += "/" + std::to_string(f.index);
        }
        expectValue = true;
      } else {
        stack.pop_back();  // '}' or ']'
      }
    }
    return found_;
  }

 private:
  void skipSpace() {
    while (i_ < text_.size() && isSpace(text_[i_])) ++i_;
  }
  void skipString() {
    ++i_;
    while (i_ < text_.size() && text_[i_] != '"') i_ += text_[i_] == '\\' ? 2 : 1;
    ++i_;
  }
  // Reads `"key" :` and returns the decoded key (escapes decoded by nlohmann itself, so the key
  // matches the one in the parsed document).
  std::string readKey() {
    size_t start = i_;
    skipString();
    std::string key;
    // Through the one parser every document goes through (each other way of calling nlohmann
    // adds a parser of its own to the web page); a token that is not a string gives no key.
    JsonDocument token;
    token.text = std::string(text_.substr(start, i_ - start));
    SceneError ignored;
    if (parseJsonDocument(token, ignored) && token.root.is_string()) key = token.root.get<std::string>();
    skipSpace();
    if (i_ < text_.size() && text_[i_] == ':') ++i_;
    return key;
  }

  std::string_view text_;
  const std::unordered_set<std::string>& wanted_;
  std::unordered_map<std::string, size_t> found_;
  size_t i_ = 0;
};

}  // namespace

bool parseJsonDocument(JsonDocument& doc, SceneError& error) {
  doc.root = Json();
  PositionedSax sax(doc.root);
  Json::sax_parse(doc.text, &sax, Json::input_format_t::json, true);
  if (!sax.failed) return true;
  // The position is one past the last character read; a lexer that read on to a newline would
  // point at the next line, so step back to the last visible character.
  size_t offset = sax.position > 0 ? sax.position - 1 : 0;
  if (offset >= doc.text.size()) {
    offset = doc.text.size();
  } else {
    while (offset > 0 && isSpace(doc.text[offset])) --offset;
  }
  error = SceneError{};
  error.file = doc.file;
  TextPlace place = lineAndColumn(doc.text, offset);
  error.line = place.line;
  error.column = place.column;
  error.message = "JSON " + syntaxReason(sax.message);
  doc.root = Json();
  return false;
}

namespace {

// The pointer, then each value that holds it up to the root ("").
std::vector<std::string> pointerAndParents(const std::string& pointer) {
  std::vector<std::string> chain{pointer};
  std::string p = pointer;
  while (!p.empty()) {
    p.resize(p.rfind('/'));
    chain.push_back(p);
  }
  return chain;
}

}  // namespace

void locateErrors(std::string_view text, std::vector<SceneError>& errors) {
  std::unordered_set<std::string> wanted;
  for (const SceneError& e : errors) {
    if (e.line != 0) continue;
    for (std::string& p : pointerAndParents(e.pointer)) wanted.insert(std::move(p));
  }
  if (wanted.empty()) return;
  auto offsets = OffsetScanner(text, wanted).run();
  for (SceneError& e : errors) {
    if (e.line != 0) continue;
    for (const std::string& p : pointerAndParents(e.pointer)) {
      auto it = offsets.find(p);
      if (it == offsets.end()) continue;
      TextPlace place = lineAndColumn(text, it->second);
      e.line = place.line;
      e.column = place.column;
      break;
    }
  }
}

bool placeOfPointer(std::string_view text, const std::string& pointer, TextPlace& place) {
  std::vector<SceneError> one(1);
  one[0].pointer = pointer;
  locateErrors(text, one);
  if (one[0].line == 0) return false;
  place = {one[0].line, one[0].column};
  return true;
}

bool readJsonDocument(const std::string& path, JsonDocument& doc, std::string& error) {
  doc.file = path;
  doc.root = Json();
  if (!readTextFile(path, doc.text, error)) return false;
  SceneError syntax;
  if (parseJsonDocument(doc, syntax)) return true;
  error = syntax.text();
  return false;
}

}  // namespace tall
