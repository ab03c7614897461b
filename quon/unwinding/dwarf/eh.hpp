// Reading a function's exception table (its LSDA): what the personality
// routine does for the instruction address at which unwinding finds a frame.
//
//     Result<EHAction, DecodeError> action_at(const u8* lsda, usize ip, usize func_start,
//                                             LazyBase text_base, LazyBase data_base) {
//       EHContext ctx{ip, func_start, text_base, data_base};
//       return find_eh_action(lsda, ctx);
//     }
//
// The table and pointer formats are those of the DWARF exception headers
// used by the Itanium exception-handling ABI.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"
#include "quon/unwinding/dwarf.hpp"

namespace quon::unwinding::dwarf::eh {

// Pointer encodings: the value format in the low four bits, what it is
// relative to in bits 4 to 6, and an indirection flag.
inline constexpr u8 DW_EH_PE_omit = 0xFF;
inline constexpr u8 DW_EH_PE_absptr = 0x00;
inline constexpr u8 DW_EH_PE_uleb128 = 0x01;
inline constexpr u8 DW_EH_PE_udata2 = 0x02;
inline constexpr u8 DW_EH_PE_udata4 = 0x03;
inline constexpr u8 DW_EH_PE_udata8 = 0x04;
inline constexpr u8 DW_EH_PE_sleb128 = 0x09;
inline constexpr u8 DW_EH_PE_sdata2 = 0x0A;
inline constexpr u8 DW_EH_PE_sdata4 = 0x0B;
inline constexpr u8 DW_EH_PE_sdata8 = 0x0C;
inline constexpr u8 DW_EH_PE_pcrel = 0x10;
inline constexpr u8 DW_EH_PE_textrel = 0x20;
inline constexpr u8 DW_EH_PE_datarel = 0x30;
inline constexpr u8 DW_EH_PE_funcrel = 0x40;
inline constexpr u8 DW_EH_PE_aligned = 0x50;
inline constexpr u8 DW_EH_PE_indirect = 0x80;

// A base address that the unwinder computes only when an encoding asks for it.
struct LazyBase {
  usize (*get)(void* env);
  void* env;
  usize operator()() const { return get(env); }
};

struct EHContext {
  usize ip;  // inside the call instruction, not its return address
  usize func_start;
  LazyBase get_text_start;
  LazyBase get_data_start;
};

// What to do in a frame.
struct EHAction {
  enum class Kind : u8 {
    None,       // nothing here
    Cleanup,    // run the landing pad, which resumes unwinding
    Catch,      // the exception stops at the landing pad
    Terminate,  // the frame cannot be unwound
  };
  Kind kind;
  usize lpad;  // the landing pad, for `Cleanup` and `Catch`

  constexpr bool operator==(const EHAction&) const = default;
};

// A table or pointer that cannot be decoded.
struct DecodeError {
  constexpr bool operator==(const DecodeError&) const = default;
};

// The action for `ctx.ip` in the function whose LSDA is `lsda` (null: no
// table, `None`). An address outside every call-site record gives
// `Terminate`. Fails on an encoding it cannot decode.
QUON_EXPORT Result<EHAction, DecodeError> find_eh_action(const u8* lsda, const EHContext& ctx);

// Reads one pointer in `encoding`, moving `reader` past it. Fails on the
// omitted encoding, an unknown value format or base, and a function-relative
// value without a function start.
QUON_EXPORT Result<usize, DecodeError> read_encoded_pointer(DwarfReader& reader,
                                                            const EHContext& ctx, u8 encoding);

}  // namespace quon::unwinding::dwarf::eh

namespace quon::core::fmt {
// None, Cleanup(lpad), Catch(lpad), Terminate
template <>
struct Debug<unwinding::dwarf::eh::EHAction> {
  static Result fmt(const unwinding::dwarf::eh::EHAction& a, Formatter& f) {
    using Kind = unwinding::dwarf::eh::EHAction::Kind;
    switch (a.kind) {
      case Kind::None: return f.write_str("None");
      case Kind::Cleanup: return f.write_fmt(format_args("Cleanup({})"_f, a.lpad));
      case Kind::Catch: return f.write_fmt(format_args("Catch({})"_f, a.lpad));
      case Kind::Terminate: break;
    }
    return f.write_str("Terminate");
  }
};
template <>
struct Debug<unwinding::dwarf::eh::DecodeError> {
  static Result fmt(const unwinding::dwarf::eh::DecodeError&, Formatter& f) {
    return f.write_str("DecodeError");
  }
};
}  // namespace quon::core::fmt
