// The record machinery of the save files: keys and paths, the kinds of rule
// a field can keep, and the writer and reader that walk a record's field
// list (save_schema.h holds the lists). Only save_data.cpp includes this.
//
// A record type is anything with a `Fields(v, record)` list in this
// namespace; the visitors here find the lists by argument-dependent lookup,
// so the schema needs no registration. The writer emits the fields in list
// order; the reader fills a record from a JSON object, keeps a missing
// field's value, reports an unknown key, and lets each field's rules clamp,
// admit, settle or replace what it reads.
#pragma once

#include <fmt/format.h>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "worlds/save_data.h"

namespace vd::Records {

// ---------------------------------------------------------------- keys and paths

// How each species' fields are prefixed in the file ("redAttackLevel").
// Part of the file format: independent of any name the game shows.
constexpr PerSpecies<std::string_view> kSpeciesKeyPrefix = {"red", "green", "yellow"};

// A field's name in the file: most are literal; a per-species field's is the
// species' prefix followed by the group's own name.
struct Key {
  std::string_view prefix;
  std::string_view name;

  Key(const char* literal) : name(literal) {}
  Key(CreatureType species, const char* suffix)
      : prefix(OfSpecies(kSpeciesKeyPrefix, species)), name(suffix) {}
  std::string Text() const {
    std::string t;
    t.reserve(prefix.size() + name.size());
    return t.append(prefix).append(name);
  }
};

inline std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

// Where a value sits in the file ("worlds[1].creatures[0].type"). Built from
// the caller's stack frames and turned into text only when an issue names
// it, so reading a large registry builds no path strings.
class Path {
 public:
  static Path Root(const std::string& prefix) {
    Path p;
    p.prefix_ = &prefix;
    return p;
  }
  Path Field(const Key& key) const {
    Path p;
    p.parent_ = this;
    p.key_ = &key;
    return p;
  }
  Path Element(size_t index) const {
    Path p;
    p.parent_ = this;
    p.index_ = index;
    return p;
  }
  std::string Text() const {
    if (!parent_) return *prefix_;
    if (key_) return Join(parent_->Text(), key_->Text());
    return fmt::format("{0}[{1}]", parent_->Text(), index_);
  }

 private:
  Path() = default;
  const Path* parent_ = nullptr;
  const std::string* prefix_ = nullptr;  // the root's
  const Key* key_ = nullptr;             // a field of the parent; else an element
  size_t index_ = 0;
};

inline void Report(LoadIssues& issues, const Path& path, const std::string& what) {
  issues.Add(path.Text(), what);
}

// An enumeration stored as a number: its value when the number is one of the
// named values (the schema gives each enumeration's count).
template <typename E>
constexpr int kNamedValues = 0;

template <typename E>
std::optional<E> NamedValue(const Json& v) {
  static_assert(kNamedValues<E> > 0, "name the enumeration's count of values");
  if (!v.is_number_integer()) return std::nullopt;
  int64_t n = v.is_number_unsigned() && v.get<uint64_t>() > 1000 ? -1 : v.get<int64_t>();
  if (n < 0 || n >= kNamedValues<E>) return std::nullopt;
  return static_cast<E>(n);
}

// ---------------------------------------------------------------- rules
//
// What a rule may offer the reader (each hook optional):
//   Clamp(int64_t&) / Clamp(double&) -> optional text: bounds for a stored
//       number, applied before it is narrowed to the field's type;
//   unknownValue / mustStay: an enumeration's issue text, and whether the
//       stored value must equal the one the record already holds;
//   Admit(element, path, issues) -> bool: on a list, whether an element is
//       read at all;
//   Settle(item, path, issues): on a list, a repair after each element;
//   Seed() -> T: on an optional, the value a stored one is read into;
//   Read(reader, json, out, path) -> bool: replaces the type's own reading.
// A rule applies to the field's value and, for lists and optionals, to what
// they hold.

// Counts, levels, DNA and play time: below zero is clamped to zero.
struct NotNegative {
  std::optional<std::string> Clamp(int64_t& n) const {
    if (n >= 0) return std::nullopt;
    std::string what = fmt::format("{0} 小于 {1}", n, 0);
    n = 0;
    return what;
  }
  std::optional<std::string> Clamp(double& d) const {
    if (!(d < 0)) return std::nullopt;
    d = 0;
    return "不能为负数";
  }
};

// An upper bound of what the rules can produce (each use says which rule).
struct AtMost {
  double max;
  std::optional<std::string> Clamp(int64_t& n) const {
    if (static_cast<double>(n) <= max) return std::nullopt;
    std::string what = fmt::format("{0} 大于 {1}", n, max);
    n = static_cast<int64_t>(max);
    return what;
  }
  std::optional<std::string> Clamp(double& d) const {
    if (d <= max) return std::nullopt;
    std::string what = fmt::format("{0} 大于 {1}", d, max);
    d = max;
    return what;
  }
};

// A value every save writes the same: anything else is put back.
struct Always {
  double value;
  std::optional<std::string> Clamp(double& d) const {
    if (d == value) return std::nullopt;
    std::string what = fmt::format("{0} 不是保存时写入的 {1}", d, value);
    d = value;
    return what;
  }
};

// Text cut to its first `max` characters (code points of its UTF-8), or
// bytes for ids, which are plain ASCII when the game makes them.
struct LongestText {
  size_t max;
  bool codePoints = true;
  std::optional<std::string> Clamp(std::string& t) const {
    if (t.size() <= max) return std::nullopt;  // bytes >= code points
    size_t end = 0, count = 0;
    if (!codePoints) {
      end = max;
    } else {
      while (end < t.size() && count < max) {
        ++end;
        while (end < t.size() && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80) ++end;
        ++count;
      }
    }
    if (end >= t.size()) return std::nullopt;
    std::string what = fmt::format("长度超过 {0}，已截断", max);
    t.resize(end);
    return what;
  }
};

// An optional field that is left out of the file while it holds nothing, so
// a record without it is written exactly as before the field existed.
struct OmittedWhenNone {};

// An enumeration field; an unknown number keeps the field's value.
struct Named {
  const char* unknownValue;
  bool mustStay = false;  // a skill tree names the species that owns it
};

// `R` is the record or the const record, so that one list serves the writer
// (which reads members) and the reader (which fills them).
template <typename R, typename T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// ---------------------------------------------------------------- visiting

struct KeyNames {
  std::set<std::string> names;
  template <typename T, typename... Rules>
  void operator()(const Key& key, T&, Rules&&...) {
    names.insert(key.Text());
  }
};

struct FieldCounter {
  size_t count = 0;
  template <typename T, typename... Rules>
  void operator()(const Key&, T&, Rules&&...) {
    ++count;
  }
};

template <typename T>
concept RecordType = requires(FieldCounter& c, const T& r) {
  Fields(c, r);
};

// A stored member by its key; a literal key is looked up without building
// its text.
inline Json::const_iterator Find(const Json& object, const Key& key) {
  return key.prefix.empty() ? object.find(key.name) : object.find(key.Text());
}

template <typename M>
struct MemberOf;
template <typename R, typename T>
struct MemberOf<T R::*> {
  using Record = R;
};

class KeyFinder {
 public:
  explicit KeyFinder(const void* member) : member_(member) {}
  template <typename T, typename... Rules>
  void operator()(const Key& key, T& member, Rules&&...) {
    if (static_cast<const void*>(&member) == member_) found = key;
  }
  std::optional<Key> found;

 private:
  const void* member_;
};

// The key a record's list files `Member` under.
template <auto Member>
const Key& KeyOf() {
  static const Key key = [] {
    typename MemberOf<decltype(Member)>::Record probe{};
    KeyFinder finder(&(probe.*Member));
    Fields(finder, probe);
    return finder.found.value();  // a member missing from its list throws here
  }();
  return key;
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
concept Scalar = std::same_as<T, int32_t> || std::same_as<T, uint64_t> || std::same_as<T, float> ||
    std::same_as<T, bool> || std::same_as<T, std::string>;

// What the game cannot take from a JSON value of the wrong shape.
template <typename T>
constexpr const char* kNotRecordAsField = "不是对象，已使用默认值";
template <>
constexpr const char* kNotRecordAsField<Vector2> = "不是二维向量";
template <typename T>
constexpr const char* kNotRecordAsElement = "不是对象，已跳过";
template <>
constexpr const char* kNotRecordAsElement<Vector2> = "不是二维向量，已跳过";

// ---------------------------------------------------------------- writing

template <typename T>
Json WriteValue(const T& value);

class FieldWriter {
 public:
  explicit FieldWriter(Json::object_t& out) : out_(out) {}
  template <typename T, typename... Rules>
  void operator()(const Key& key, const T& member, const Rules&...) {
    if constexpr (IsOptional<T>::value && (std::same_as<Rules, OmittedWhenNone> || ...))
      if (!member) return;
    // Appending skips the search for an existing key that Json's operator[]
    // does, which dominates the cost of a registry with thousands of saved
    // creatures; the list's keys are distinct by construction.
    out_.emplace_back(key.Text(), WriteValue(member));
  }

 private:
  Json::object_t& out_;
};

template <typename T>
Json WriteValue(const T& value) {
  if constexpr (RecordType<T>) {
    Json j = Json::object();
    auto& raw = j.get_ref<Json::object_t&>();
    FieldCounter counter;
    Fields(counter, value);
    raw.reserve(counter.count);
    FieldWriter writer(raw);
    Fields(writer, value);
    return j;
  } else if constexpr (IsVector<T>::value) {
    Json a = Json::array();
    auto& raw = a.get_ref<Json::array_t&>();
    raw.reserve(value.size());
    for (const auto& item : value) raw.push_back(WriteValue(item));
    return a;
  } else if constexpr (IsOptional<T>::value) {
    return value ? WriteValue(*value) : Json(nullptr);
  } else if constexpr (std::is_enum_v<T>) {
    return Json(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::same_as<T, LocalDateTime>) {
    return Json(value.ToString());
  } else {
    static_assert(Scalar<T>, "a saved field is a record, a list, an optional or a scalar");
    return Json(value);
  }
}

// ---------------------------------------------------------------- reading

template <typename F, typename... Rules>
void EachRule([[maybe_unused]] F&& f, Rules&... rules) {
  (f(rules), ...);
}

// Reads values into records; a missing field keeps what the record holds
// (older files), a value that is there but unusable is reported with its
// path and repaired or left out as the field's rules say.
class Reader {
 public:
  explicit Reader(LoadIssues& issues) : issues_(issues) {}

  void Issue(const Path& path, const std::string& what) { Report(issues_, path, what); }

  // Fills `r` from the object `j`; anything else leaves `r` as it is.
  template <RecordType R>
  void Record(const Json& j, R& r, const Path& path) {
    if (!j.is_object()) {
      std::string where = path.Text();
      issues_.Add(where.empty() ? "(根)" : where, kNotRecordAsField<R>);
      return;
    }
    FieldReader fields(*this, j, path);
    Fields(fields, r);
    // The keys are distinct (the parser drops repeated ones), so a count
    // tells whether any key is not the record's; only then are they named.
    if (fields.found() < j.size()) UnknownKeys(j, r, path);
  }

  // True when `out` took a value from `v`.
  template <typename T, typename... Rules>
  bool Value(const Json& v, T& out, const Path& path, Rules&... rules) {
    bool replaced = false, took = false;
    EachRule(
        [&](auto& rule) {
          if constexpr (requires { rule.Read(*this, v, out, path); })
            if (!replaced) {
              replaced = true;
              took = rule.Read(*this, v, out, path);
            }
        },
        rules...);
    if (replaced) return took;

    if constexpr (RecordType<T>) {
      Record(v, out, path);
      return true;  // with its defaults, when `v` was no object
    } else if constexpr (IsVector<T>::value) {
      return List(v, out, path, rules...);
    } else if constexpr (IsOptional<T>::value) {
      if (v.is_null()) return false;
      typename T::value_type fresh{};
      EachRule(
          [&](auto& rule) {
            if constexpr (requires { fresh = rule.Seed(); }) fresh = rule.Seed();
          },
          rules...);
      if (!Value(v, fresh, path, rules...)) return false;
      out = std::move(fresh);
      return true;
    } else if constexpr (std::is_enum_v<T>) {
      return Enum(v, out, path, rules...);
    } else {
      return Plain(v, out, path, rules...);
    }
  }

 private:
  class FieldReader {
   public:
    FieldReader(Reader& reader, const Json& object, const Path& path)
        : reader_(reader), object_(object), path_(path) {}
    template <typename T, typename... Rules>
    void operator()(const Key& key, T& member, Rules&&... rules) {
      auto it = Find(object_, key);
      if (it == object_.end()) return;
      ++found_;
      Path at = path_.Field(key);
      reader_.Value(*it, member, at, rules...);
    }

    size_t found() const { return found_; }

   private:
    Reader& reader_;
    const Json& object_;
    const Path& path_;
    size_t found_ = 0;
  };

  // A key the record does not have is ignored, and said so: a misspelt or
  // renamed field must not vanish without a word.
  template <RecordType R>
  void UnknownKeys(const Json& j, R& r, const Path& path) {
    KeyNames known;
    Fields(known, r);
    std::string where = path.Text();
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!known.names.count(it.key())) issues_.Add(Join(where, it.key()), "未知的键，已忽略");
  }

  template <typename T, typename... Rules>
  bool List(const Json& v, std::vector<T>& out, const Path& path, Rules&... rules) {
    if (!v.is_array()) {
      Issue(path, "不是数组");
      return false;
    }
    std::vector<T> items;
    items.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& e = v[i];
      Path at = path.Element(i);
      if constexpr (RecordType<T>)
        if (!e.is_object()) {
          Issue(at, kNotRecordAsElement<T>);
          continue;
        }
      bool admitted = true;
      EachRule(
          [&](auto& rule) {
            if constexpr (requires { rule.Admit(e, at, issues_); })
              admitted = admitted && rule.Admit(e, at, issues_);
          },
          rules...);
      if (!admitted) continue;
      T item{};
      if (!Value(e, item, at, rules...)) continue;
      EachRule(
          [&](auto& rule) {
            if constexpr (requires { rule.Settle(item, at, issues_); })
              rule.Settle(item, at, issues_);
          },
          rules...);
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  }

  template <typename E, typename... Rules>
  bool Enum(const Json& v, E& out, const Path& path, Rules&... rules) {
    const char* unknown = "不是已知的值";
    bool mustStay = false;
    EachRule(
        [&](auto& rule) {
          if constexpr (requires { rule.unknownValue; }) {
            unknown = rule.unknownValue;
            mustStay = rule.mustStay;
          }
        },
        rules...);
    std::optional<E> e = NamedValue<E>(v);
    if (!e || (mustStay && *e != out)) {
      Issue(path, unknown);
      return false;
    }
    out = *e;
    return true;
  }

  template <typename N, typename... Rules>
  void Clamp(N& n, const Path& path, Rules&... rules) {
    EachRule(
        [&](auto& rule) {
          if constexpr (requires { rule.Clamp(n); })
            if (std::optional<std::string> what = rule.Clamp(n)) Issue(path, *what);
        },
        rules...);
  }

  template <typename... Rules>
  bool Plain(const Json& v, int32_t& out, const Path& path, Rules&... rules) {
    std::optional<int64_t> n;
    if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        n = static_cast<int64_t>(u);
    } else if (v.is_number_integer()) {
      n = v.get<int64_t>();
    } else if (v.is_number_float()) {
      double d = v.get<double>();
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18)
        n = static_cast<int64_t>(d);
    }
    if (!n || *n < std::numeric_limits<int32_t>::min() ||
        *n > std::numeric_limits<int32_t>::max()) {
      Issue(path, "不是32位整数");
      return false;
    }
    Clamp(*n, path, rules...);
    out = static_cast<int32_t>(*n);
    return true;
  }

  template <typename... Rules>
  bool Plain(const Json& v, uint64_t& out, const Path& path, Rules&...) {
    if (v.is_number_unsigned()) {
      out = v.get<uint64_t>();
      return true;
    }
    if (v.is_number_integer() && v.get<int64_t>() >= 0) {
      out = static_cast<uint64_t>(v.get<int64_t>());
      return true;
    }
    Issue(path, "不是64位无符号整数");
    return false;
  }

  template <typename... Rules>
  bool Plain(const Json& v, float& out, const Path& path, Rules&... rules) {
    if (!v.is_number()) {
      Issue(path, "不是数字");
      return false;
    }
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
      Issue(path, "超出浮点数范围");
      return false;
    }
    Clamp(d, path, rules...);
    out = static_cast<float>(d);
    return true;
  }

  template <typename... Rules>
  bool Plain(const Json& v, bool& out, const Path& path, Rules&...) {
    if (!v.is_boolean()) {
      Issue(path, "不是布尔值");
      return false;
    }
    out = v.get<bool>();
    return true;
  }

  template <typename... Rules>
  bool Plain(const Json& v, std::string& out, const Path& path, Rules&... rules) {
    if (!v.is_string()) {
      Issue(path, "不是字符串");
      return false;
    }
    out = v.get<std::string>();
    Clamp(out, path, rules...);
    return true;
  }

  template <typename... Rules>
  bool Plain(const Json& v, LocalDateTime& out, const Path& path, Rules&...) {
    std::optional<LocalDateTime> t;
    if (v.is_string()) t = LocalDateTime::Parse(v.get_ref<const std::string&>());
    if (!t) {
      Issue(path, "不是有效的日期时间");
      return false;
    }
    out = *t;
    return true;
  }

  LoadIssues& issues_;
};

// Fills `r` (which holds the defaults a missing field keeps) from `j`.
template <RecordType R>
void ReadRecord(const Json& j, R& r, LoadIssues& issues, const std::string& path) {
  Reader reader(issues);
  reader.Record(j, r, Path::Root(path));
}

}  // namespace vd::Records
