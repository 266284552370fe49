//===- MaskOps.td - mask and element-generation operations -*- tablegen -*-===//
//
// Operations that compute mask registers or fill registers, and
// `orvvec.init`, which sets the vector unit up at kernel level.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_MASK_OPS_TD
#define ORVVEC_MASK_OPS_TD

include "dialect/orvvec/OrvVecOpBase.td"

// Declares neither effects nor speculatability: generic passes never erase,
// merge or move it.
def OrvVec_InitOp : OrvVec_Op<"init"> {
  let summary = "initialize the vector unit";
  let assemblyFormat = "attr-dict";
}

#endif // ORVVEC_MASK_OPS_TD
