//===- ChannelTypes.td - channel and stack array types ---------------------===//

#ifndef VELKIR_CHANNELTYPES_TD
#define VELKIR_CHANNELTYPES_TD

def ArrayType : Velkir_Type<"Array", "array"> {
  let summary = "Compile-time-sized scalar stack array of any primitive type";
  let description = [{
    `!velkir.array<NxT>`: `length` elements of `elementType`, held on the
    kernel's stack. The type itself constrains neither parameter.
  }];
  let parameters = (ins "int64_t":$length, "Type":$elementType);
  let hasCustomAssemblyFormat = 1;
}

#endif // VELKIR_CHANNELTYPES_TD
