// `CommandEnv`: the environment changes a command makes for its children.
//
//     CommandEnv env;
//     env.set(OsStr("A"), OsStr("1"));
//     env.remove(OsStr("HOME"));
//     Option<BTreeMap<OsString, OsString>> vars = env.capture_if_changed();
//
// Changes are kept by name in byte order, so a changed environment reaches
// the child sorted. An unchanged one captures nothing and the child gets
// this process's environment as it is at the spawn.
#pragma once

#include <utility>

#include "quon/alloc/collections/btree.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/ffi/os_str.hpp"

namespace quon::std::sys_common::process {

using ffi::OsStr;
using ffi::OsString;
using ::quon::alloc::collections::btree::BTreeMap;

class CommandEnvs;

class CommandEnv {
 public:
  CommandEnv() = default;
  CommandEnv(CommandEnv&&) = default;
  CommandEnv& operator=(CommandEnv&&) = default;

  QUON_EXPORT void set(OsStr key, OsStr value);
  QUON_EXPORT void remove(OsStr key);
  QUON_EXPORT void clear();

  bool is_unchanged() const { return !clear_ && vars_.is_empty(); }
  bool have_changed_path() const { return saw_path_ || clear_; }
  bool is_cleared() const { return clear_; }
  const BTreeMap<OsString, Option<OsString>>& vars() const { return vars_; }

  // The child's whole environment: this process's (unless cleared) with the
  // changes applied. Reads the environment under its lock.
  QUON_EXPORT BTreeMap<OsString, OsString> capture() const;
  Option<BTreeMap<OsString, OsString>> capture_if_changed() const {
    if (is_unchanged()) return None;
    return Some(capture());
  }

  inline CommandEnvs iter() const;

 private:
  void note(OsStr key) {
    if (!saw_path_ && key == OsStr("PATH")) saw_path_ = true;
  }

  BTreeMap<OsString, Option<OsString>> vars_;
  bool clear_ = false;
  bool saw_path_ = false;
};

// The explicit changes in name order: a name and its value, absent for a
// removal.
class CommandEnvs : public core::iter::RangeFor<CommandEnvs, ::std::pair<OsStr, Option<OsStr>>> {
 public:
  using Item = ::std::pair<OsStr, Option<OsStr>>;
  explicit CommandEnvs(BTreeMap<OsString, Option<OsString>>::Iter iter)
      : iter_(::std::move(iter)) {}

  Option<Item> next() { return pick(iter_.next()); }
  Option<Item> next_back() { return pick(iter_.next_back()); }
  usize len() const { return iter_.len(); }
  const BTreeMap<OsString, Option<OsString>>::Iter& inner() const { return iter_; }

 private:
  template <class R>
  static Option<Item> pick(Option<R> r) {
    if (r.is_none()) return None;
    R kv = r.unwrap();
    Option<OsStr> value = kv.value.is_some()
                              ? Option<OsStr>(Some(kv.value.as_ref().unwrap().as_os_str()))
                              : Option<OsStr>(None);
    return Some(Item(kv.key.as_os_str(), value));
  }

  BTreeMap<OsString, Option<OsString>>::Iter iter_;
};

inline CommandEnvs CommandEnv::iter() const { return CommandEnvs(vars_.iter()); }

}  // namespace quon::std::sys_common::process

namespace quon::core::fmt {
// "CommandEnv { clear: false, vars: {\"A\": Some(\"1\")} }"
template <>
struct Debug<::quon::std::sys_common::process::CommandEnv> {
  static Result fmt(const ::quon::std::sys_common::process::CommandEnv& e, Formatter& f) {
    return f.debug_struct_field2_finish("CommandEnv", "clear", e.is_cleared(), "vars", e.vars());
  }
};
// "CommandEnvs { iter: [(\"A\", Some(\"1\"))] }": the changes not yet taken.
template <>
struct Debug<::quon::std::sys_common::process::CommandEnvs> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys_common::process::CommandEnvs& e,
                                Formatter& f);
};
}  // namespace quon::core::fmt
