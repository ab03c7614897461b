/*
 * Decodes a function's LSDA to decide what unwinding does at one instruction address.
 * find_eh_action reads the header, then walks the call-site records until one covers the address,
 * and turns its landing pad and action into an EHAction. A single reader moves through header and
 * records, so fields must be consumed in order even when their values are not used. Each encoded
 * field goes through read_encoded_pointer, whose failure ends the search with a DecodeError.
 */
#include "quon/unwinding/dwarf/eh.hpp"

namespace quon::unwinding::dwarf::eh {

Result<EHAction, DecodeError> find_eh_action(const u8* lsda, const EHContext& ctx) {
  using Kind = EHAction::Kind;
  if (lsda == nullptr) return Ok(EHAction{Kind::None, 0});
  DwarfReader reader(lsda);

  u8 lpad_base_encoding = reader.read<u8>();
  // Landing pads are offsets from the function start unless the header names another base.
  usize lpad_base = ctx.func_start;
  if (lpad_base_encoding != DW_EH_PE_omit)
    lpad_base = QUON_TRY(read_encoded_pointer(reader, ctx, lpad_base_encoding));

  // Exception types are never looked at: skip the type table's offset.
  if (reader.read<u8>() != DW_EH_PE_omit) (void)reader.read_uleb128();

  u8 call_site_encoding = reader.read<u8>();
  u64 call_site_table_length = reader.read_uleb128();
  // The action table starts where the call-site table ends, so this pointer also bounds the loop.
  const u8* action_table = reader.ptr + call_site_table_length;

  while (reader.ptr < action_table) {
    usize start = QUON_TRY(read_encoded_pointer(reader, ctx, call_site_encoding));
    usize length = QUON_TRY(read_encoded_pointer(reader, ctx, call_site_encoding));
    usize lpad = QUON_TRY(read_encoded_pointer(reader, ctx, call_site_encoding));
    u64 action = reader.read_uleb128();
    // Records are sorted by start address.
    if (ctx.ip < ctx.func_start + start) break;
    // The range excludes its end: start 0x10 and length 8 cover offsets 0x10 to 0x17.
    if (ctx.ip < ctx.func_start + start + length) {
      // Zero means that the call has no landing pad, so lpad_base must not be added.
      if (lpad == 0) return Ok(EHAction{Kind::None, 0});
      if (action == 0) return Ok(EHAction{Kind::Cleanup, lpad_base + lpad});
      // Actions are offsets plus one, which leaves 0 free for "no action"; action 1 is the table's
      // first byte.
      DwarfReader action_reader(action_table + action - 1);
      i64 type_filter = action_reader.read_sleb128();
      // Only the first action record is read, and a nonzero filter of either sign counts as a
      // catch.
      return Ok(EHAction{type_filter == 0 ? Kind::Cleanup : Kind::Catch, lpad_base + lpad});
    }
  }
  // Not in the table: the call was declared unable to unwind.
  return Ok(EHAction{Kind::Terminate, 0});
}

Result<usize, DecodeError> read_encoded_pointer(DwarfReader& reader, const EHContext& ctx,
                                                u8 encoding) {
  if (encoding == DW_EH_PE_omit) return Err(DecodeError{});
  if (encoding == DW_EH_PE_aligned) {
    usize address = reinterpret_cast<usize>(reader.ptr);
    // Skips to the next multiple of the word size: with 8-byte words, an address ending in 5 moves
    // by 3.
    reader.ptr += (-address) & (sizeof(usize) - 1);
    return Ok(reader.read<usize>());
  }

  // Taken before the value is read, because pc-relative values count from the field's own first
  // byte.
  usize position = reinterpret_cast<usize>(reader.ptr);
  usize value;
  switch (encoding & 0x0F) {
    case DW_EH_PE_absptr: value = reader.read<usize>(); break;
    case DW_EH_PE_uleb128: value = reader.read_uleb128(); break;
    case DW_EH_PE_udata2: value = reader.read<u16>(); break;
    case DW_EH_PE_udata4: value = reader.read<u32>(); break;
    case DW_EH_PE_udata8: value = reader.read<u64>(); break;
    case DW_EH_PE_sleb128: value = static_cast<usize>(reader.read_sleb128()); break;
    // Widening through i64 keeps the sign, so -2 added to a base wraps round to base - 2.
    case DW_EH_PE_sdata2: value = static_cast<usize>(i64{reader.read<i16>()}); break;
    case DW_EH_PE_sdata4: value = static_cast<usize>(i64{reader.read<i32>()}); break;
    case DW_EH_PE_sdata8: value = static_cast<usize>(reader.read<i64>()); break;
    default: return Err(DecodeError{});
  }

  usize base;
  // The mask leaves out the indirection bit: 0x9B is a pc-relative sdata4 whose result is then
  // dereferenced.
  switch (encoding & 0x70) {
    case DW_EH_PE_absptr: base = 0; break;
    case DW_EH_PE_pcrel: base = position; break;
    case DW_EH_PE_textrel: base = ctx.get_text_start(); break;
    case DW_EH_PE_datarel: base = ctx.get_data_start(); break;
    case DW_EH_PE_funcrel:
      if (ctx.func_start == 0) return Err(DecodeError{});
      base = ctx.func_start;
      break;
    default: return Err(DecodeError{});
  }
  value += base;

  // The base is added first, since the sum is the address of the slot holding the real pointer.
  if (encoding & DW_EH_PE_indirect) {
    usize target;
    __builtin_memcpy(&target, reinterpret_cast<const void*>(value), sizeof target);
    value = target;
  }
  return Ok(value);
}

}  // namespace quon::unwinding::dwarf::eh
