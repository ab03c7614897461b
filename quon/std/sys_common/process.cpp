/*
 * Records environment edits in a map by name and replays them over a copy of this process's
 * environment in capture(). A present value overrides and an absent one deletes: with A=1 and HOME
 * inherited, setting A to 2 and removing HOME yields only A=2.
 */
#include "quon/std/sys_common/process.hpp"

#include "quon/std/sys/unix/env.hpp"

namespace quon::std::sys_common::process {

void CommandEnv::set(OsStr key, OsStr value) {
  note(key);
  (void)vars_.insert(OsString::from(key), Some(OsString::from(value)));
}

void CommandEnv::remove(OsStr key) {
  note(key);
  // After a clear nothing is inherited, so dropping the entry is enough; otherwise the None must
  // stay for capture() to act on.
  if (clear_)
    (void)vars_.remove(OsString::from(key));
  else
    (void)vars_.insert(OsString::from(key), None);
}

void CommandEnv::clear() {
  clear_ = true;
  vars_.clear();
}

BTreeMap<OsString, OsString> CommandEnv::capture() const {
  BTreeMap<OsString, OsString> result;
  if (!clear_) {
    for (auto& [k, v] : sys::unix::env::env()) (void)result.insert(::std::move(k), ::std::move(v));
  }
  for (auto [k, v] : vars_.iter()) {
    if (v.is_some())
      (void)result.insert(k.clone(), v.as_ref().unwrap().clone());
    else
      (void)result.remove(k);
  }
  return result;
}

}  // namespace quon::std::sys_common::process

namespace quon::core::fmt {

Result Debug<std::sys_common::process::CommandEnvs>::fmt(
    const std::sys_common::process::CommandEnvs& e, Formatter& f) {
  auto pending = from_fn([&](Formatter& g) {
    builders::DebugList list = g.debug_list();
    // Iterating consumes, so a copy is walked and `e` keeps its place.
    std::sys_common::process::CommandEnvs rest(e.inner());
    for (auto [k, v] : rest)
      list.entry(from_fn([&](Formatter& h) { return h.debug_tuple_field2_finish("", k, v); }));
    return list.finish();
  });
  return f.debug_struct_field1_finish("CommandEnvs", "iter", pending);
}

}  // namespace quon::core::fmt
