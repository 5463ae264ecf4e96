// The parser behind ParseJsonReport: nlohmann's event reader (iterative, no
// recursion) feeding an explicit stack of open containers.
//
// Objects are filled by appending to ordered_json's underlying vector while a
// hash set per open object answers "seen this key?", so building an object
// is linear where ordered_json's own insert searches every key it holds.
#include "platform/json.h"

#include <unordered_set>

namespace vd {
namespace {

class Builder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  JsonParse result;

  bool null() { return Emit(Json(nullptr)); }
  bool boolean(bool v) { return Emit(Json(v)); }
  bool number_integer(number_integer_t v) { return Emit(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return Emit(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return Emit(Json(v)); }
  bool string(string_t& v) { return Emit(Json(std::move(v))); }
  bool binary(binary_t& v) { return Emit(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(string_t& k) {
    Frame& f = stack_.back();
    f.drop = !f.keys.insert(k).second;
    if (f.drop) result.duplicates.push_back(PathOf(stack_.size() - 1, &k));
    f.key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  bool Finished() const { return done_ && stack_.empty(); }
  Json TakeRoot() { return std::move(root_); }

 private:
  struct Frame {
    Json value;
    std::string path;  // where this container sits, for naming dropped keys
    std::string key;   // objects: the key the next value goes under
    bool drop = false;  // objects: that key was seen before
    std::unordered_set<std::string> keys;
  };

  std::string PathOf(size_t frame, const std::string* key) const {
    const Frame& f = stack_[frame];
    std::string p = f.path;
    if (key) p += (p.empty() ? "" : ".") + *key;
    return p;
  }

  std::string ChildPath() const {
    if (stack_.empty()) return {};
    const Frame& f = stack_.back();
    if (f.value.is_array()) return f.path + "[" + std::to_string(f.value.size()) + "]";
    return PathOf(stack_.size() - 1, &f.key);
  }

  bool Open(Json container) {
    if (static_cast<int>(stack_.size()) >= kMaxJsonDepth) {
      result.tooDeep = true;
      return false;  // stops the reader
    }
    Frame f;
    f.path = ChildPath();
    f.value = std::move(container);
    stack_.push_back(std::move(f));
    return true;
  }

  bool Close() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    return Emit(std::move(f.value));
  }

  bool Emit(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      done_ = true;
      return true;
    }
    Frame& f = stack_.back();
    if (f.value.is_array()) {
      f.value.get_ref<Json::array_t&>().push_back(std::move(v));
    } else if (!f.drop) {
      // Straight onto the ordered map's vector: the key is known to be new.
      auto& items = static_cast<std::vector<std::pair<const std::string, Json>>&>(
          f.value.get_ref<Json::object_t&>());
      items.emplace_back(std::move(f.key), std::move(v));
    }
    return true;
  }

  std::vector<Frame> stack_;
  Json root_;
  bool done_ = false;
};

}  // namespace

JsonParse ParseJsonReport(std::string_view text) {
  Builder b;
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &b, Json::input_format_t::json, true);
  } catch (const Json::exception&) {
    ok = false;
  }
  JsonParse out = std::move(b.result);
  if (ok && b.Finished()) out.value = b.TakeRoot();
  return out;
}

}  // namespace vd
