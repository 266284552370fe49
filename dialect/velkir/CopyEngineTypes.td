//===- CopyEngineTypes.td - static copy descriptors ------------------------===//
//
// A copy engine is a type, not a value: the descriptor of how a copy moves a
// tensor lives entirely in its parameters. Every combination is a type; the
// operations that take an engine judge whether it makes sense for them.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_COPYENGINETYPES_TD
#define VELKIR_COPYENGINETYPES_TD

def CopyEngineType : Velkir_Type<"CopyEngine", "copy_engine"> {
  let summary = "VELKIR CopyEngine descriptor type";
  let description = [{
    `!velkir.copy_engine<format, key = value, ...>`: the format transform
    comes first; every other option is a `key = value` field, in any order,
    each at most once, and left out when it holds its default. The printer
    writes the non-default fields in parameter order.
  }];
  let parameters = (ins
    "CopyFormatTransform":$format_transform,
    "CopyLayoutTransform":$layout_transform,
    "int32_t":$split_axis,
    "int32_t":$split_alignment,
    "CopyEngineKind":$kind,
    "CopyTailAlignment":$tail_alignment,
    "bool":$relu,
    "CopyPaddingMode":$padding_mode,
    "bool":$smallc0,
    ArrayRefParameter<"int64_t">:$block_mapping,
    "CopyDstNdArrangement":$dst_nd_arrangement
  );
  let hasCustomAssemblyFormat = 1;
}

#endif // VELKIR_COPYENGINETYPES_TD
