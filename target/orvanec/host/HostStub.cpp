//===- HostStub.cpp - host launch stubs and the packed call frame --------===//
//
// For every host function the stub emitter checks the front-end contract
// (`tolverndsl.*` attributes) against the signature, derives one record per
// slot of the call frame, and only then writes: the frame structure with
// its layout assertions, the slot table, the schema object and its getter,
// the implementation function that validates a frame and runs the host
// body, and the two exported entry points.
//
// The emitted code never aborts: a bad frame or callback table only yields
// a return code (1 null frame, 2 wrong size, alignment or header field,
// 3 wrong slot count or contract digest, 4 bad callback table, and from a
// kernel launch in the body 5 for a block count the launch cannot carry,
// `kBlockCountStatus`, HostFunction.cpp).
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/host/HostEmission.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"

#include <optional>

using namespace mlir;
using namespace mlir::orvanec;

namespace attr = mlir::velkir::attr;

namespace {
// Generated from the resource files: string literals of escaped bytes,
// constant-initialised.
constexpr char kHostAbiDeclarations[] =
#include "target/orvanec/host_abi_declarations.inc"
    ;
constexpr char kCrossCoreFftsHelper[] =
#include "target/orvanec/cross_core_ffts_helper.inc"
    ;

/// The stream parameter of the implementation function, which kernel
/// launches pass on.
constexpr llvm::StringLiteral kStreamName = "__tolverndsl_stream";

constexpr uint32_t kSlotKindBuffer = 1;
constexpr uint32_t kSlotKindScalar = 2;
constexpr uint32_t kSlotKindStruct = 3;
constexpr uint32_t kSlotFlagPublic = 1;
constexpr uint32_t kSlotFlagPrivate = 2;

/// The low 64 bits of an integer attribute's value (sign-extended when it
/// is narrower).
uint64_t lowBits64(IntegerAttr value) {
  const APInt &bits = value.getValue();
  if (bits.getBitWidth() == 0)
    return 0;
  return bits.sextOrTrunc(64).getZExtValue();
}

/// The low 32 bits of an integer attribute's value.
uint32_t lowBits32(IntegerAttr value) {
  return static_cast<uint32_t>(lowBits64(value));
}

/// Whether `text` is a digest: exactly 64 lower-case hexadecimal digits.
bool isDigest(StringRef text) {
  return text.size() == 64 && isLowerHexDigest(text);
}

/// The slot data-type code and bit width of an element type.
std::pair<uint32_t, uint32_t> getSlotDataType(Type type) {
  if (isa<velkir::DataStructRefType>(type))
    return {1, 8};
  if (type.isIndex())
    return {0, 64};
  if (auto integer = dyn_cast<IntegerType>(type)) {
    unsigned width = integer.getWidth();
    if (width == 1)
      return {6, 8};
    return {integer.isUnsigned() ? 1u : 0u, width};
  }
  if (type.isBF16())
    return {4, 16};
  if (type.isF16())
    return {2, 16};
  if (type.isF32())
    return {2, 32};
  if (type.isF64())
    return {2, 64};
  if (type.isFloat8E4M3FN())
    return {10, 8};
  if (type.isFloat8E5M2())
    return {12, 8};
  if (isa<velkir::FP8E8M0Type>(type))
    return {14, 8};
  if (isa<velkir::ZuFloat8Type>(type))
    return {200, 8};
  if (isa<velkir::Fp4x2E2M1Type>(type))
    return {17, 4};
  if (isa<velkir::Fp4x2E1M2Type>(type))
    return {201, 4};
  if (isa<velkir::Int4x2Type>(type))
    return {0, 4};
  return {0, 0};
}

/// The contract attributes of a host function that describe every slot.
struct SlotContract {
  ArrayAttr kinds;
  ArrayAttr flags;
  ArrayAttr typeDigests;
  ArrayAttr dtypeCodes;
  ArrayAttr dtypeBits;
  ArrayAttr dtypeLanes;
  uint64_t publicCount = 0;
  /// Empty: the zero digest.
  StringRef contractDigest;
};

/// The whole-function checks; every error is a plain error on the host
/// function.
bool checkContract(func::FuncOp function, SlotContract &contract) {
  // A digest of another attribute kind is refused rather than taken as
  // absent: taking it as absent would turn off the caller's contract check.
  if (Attribute digest = function->getAttr(attr::kContractDigest)) {
    auto text = dyn_cast<StringAttr>(digest);
    if (!text || (!text.getValue().empty() && !isDigest(text.getValue()))) {
      function.emitError() << attr::kContractDigest
                           << " must be 64 lowercase hex digits";
      return false;
    }
    contract.contractDigest = text.getValue();
  }

  uint64_t argumentCount = function.getFunctionType().getNumInputs();
  contract.publicCount = argumentCount;
  if (auto count = function->getAttrOfType<IntegerAttr>(attr::kPublicSlotCount))
    contract.publicCount = lowBits64(count);
  if (contract.publicCount > argumentCount) {
    function.emitError() << attr::kPublicSlotCount
                         << " exceeds host argument count";
    return false;
  }

  contract.kinds = function->getAttrOfType<ArrayAttr>(attr::kSlotKinds);
  contract.flags = function->getAttrOfType<ArrayAttr>(attr::kSlotFlags);
  contract.typeDigests =
      function->getAttrOfType<ArrayAttr>(attr::kSlotTypeDigests);
  contract.dtypeCodes =
      function->getAttrOfType<ArrayAttr>(attr::kSlotDtypeCodes);
  contract.dtypeBits = function->getAttrOfType<ArrayAttr>(attr::kSlotDtypeBits);
  contract.dtypeLanes =
      function->getAttrOfType<ArrayAttr>(attr::kSlotDtypeLanes);

  const std::pair<StringRef, ArrayAttr> everySlot[] = {
      {attr::kSlotKinds, contract.kinds},
      {attr::kSlotFlags, contract.flags},
      {attr::kSlotTypeDigests, contract.typeDigests}};
  for (auto [name, list] : everySlot) {
    if (list && list.size() != argumentCount) {
      function.emitError() << name << " must describe every host slot";
      return false;
    }
  }
  // The length is compared with all slots, public or not, as above.
  const std::pair<StringRef, ArrayAttr> dtypeLists[] = {
      {attr::kSlotDtypeCodes, contract.dtypeCodes},
      {attr::kSlotDtypeBits, contract.dtypeBits},
      {attr::kSlotDtypeLanes, contract.dtypeLanes}};
  for (auto [name, list] : dtypeLists) {
    if (list && list.size() != argumentCount) {
      function.emitError() << name << " must describe every public slot";
      return false;
    }
  }
  bool hasCodes = static_cast<bool>(contract.dtypeCodes);
  if (hasCodes != static_cast<bool>(contract.dtypeBits) ||
      hasCodes != static_cast<bool>(contract.dtypeLanes)) {
    function.emitError(
        "packed host slot dtype attributes must be provided together");
    return false;
  }
  return true;
}

/// The per-slot derivation; every error is a plain error on the host
/// function.
bool deriveSlots(OrvaneCEmitter &emitter, func::FuncOp function,
                 const SlotContract &contract,
                 SmallVectorImpl<PackedHostSlot> &slots) {
  Block &entry = function.getBody().front();
  for (BlockArgument argument : entry.getArguments()) {
    unsigned index = argument.getArgNumber();
    Type type = argument.getType();
    PackedHostSlot slot;
    slot.argument = argument;
    slot.type = type;
    slot.memberName = "slot" + std::to_string(index);

    // Type and C type.
    auto tensor = dyn_cast<velkir::TensorType>(type);
    bool isReference = isa<velkir::DataStructRefType>(type);
    if (isa<velkir::PointerType>(type)) {
      function.emitError(
          "raw !velkir.ptr cannot be a host block argument; use a "
          "TensorContract-backed !velkir.tensor instead");
      return false;
    }
    if (tensor) {
      slot.cType = getKernelArgTensorStructName(tensor);
      slot.isKernelArgTensorStruct = true;
    } else if (isReference) {
      slot.cType = kDataStructRefArgStructName.str();
      slot.isKernelArgTensorStruct = true;
    } else {
      slot.cType = emitter.getCTypeName(type, function);
      if (slot.cType == kUnsupportedTypeName)
        return false;
    }

    // Kind.
    if (contract.kinds) {
      auto entryAttr = dyn_cast<IntegerAttr>(contract.kinds[index]);
      if (!entryAttr) {
        function.emitError() << attr::kSlotKinds
                             << " entries must be integers";
        return false;
      }
      slot.kind = lowBits32(entryAttr);
      if (slot.kind != kSlotKindBuffer && slot.kind != kSlotKindScalar &&
          slot.kind != kSlotKindStruct) {
        function.emitError() << "invalid packed host slot kind " << slot.kind;
        return false;
      }
    } else if (tensor || isReference) {
      slot.kind = kSlotKindBuffer;
    } else if (isa<velkir::DataStructType>(type)) {
      slot.kind = kSlotKindStruct;
    } else {
      slot.kind = kSlotKindScalar;
    }

    // Flags.
    uint32_t expectedFlags =
        index < contract.publicCount ? kSlotFlagPublic : kSlotFlagPrivate;
    if (contract.flags) {
      auto entryAttr = dyn_cast<IntegerAttr>(contract.flags[index]);
      if (!entryAttr) {
        function.emitError() << attr::kSlotFlags
                             << " entries must be integers";
        return false;
      }
      if (lowBits32(entryAttr) != expectedFlags) {
        function.emitError() << attr::kSlotFlags
                             << " disagrees with public_slot_count at "
                             << index;
        return false;
      }
    }
    slot.flags = expectedFlags;

    // Type digest.
    if (contract.typeDigests) {
      auto text = dyn_cast<StringAttr>(contract.typeDigests[index]);
      if (!text || !isDigest(text.getValue())) {
        function.emitError() << attr::kSlotTypeDigests
                             << " entries must be 64 lowercase hex digits";
        return false;
      }
      slot.typeDigest = text.getValue().str();
    }

    // Encoding and ranks.
    if (tensor) {
      velkir::LeafVector logical, physical;
      velkir::collectShapeLeaves(tensor.getLogicalLayout().getShape(),
                                 logical);
      velkir::collectShapeLeaves(tensor.getPhysicalLayout().getShape(),
                                 physical);
      slot.logicalRank = logical.size();
      slot.physicalRank = physical.size();
      switch (tensor.getLayoutMapKind()) {
      case velkir::LayoutMapKind::identity:
        slot.encoding = 0;
        break;
      case velkir::LayoutMapKind::nd2nz:
        slot.encoding = 1;
        break;
      case velkir::LayoutMapKind::dn2nz:
      case velkir::LayoutMapKind::nz2nd:
      case velkir::LayoutMapKind::zn2nd:
        // These cross the frame as plain layouts.
        slot.encoding = 0;
        slot.physicalRank = slot.logicalRank;
        break;
      default:
        function.emitError(
            "packed host ABI supports only identity and nd2nz layouts");
        return false;
      }
    } else if (isReference) {
      slot.logicalRank = 1;
      slot.physicalRank = 1;
    }

    // Data type: from the element type, unless the contract gives it.
    Type elementType = tensor ? tensor.getPointer().getDtype() : type;
    std::tie(slot.dtypeCode, slot.dtypeBits) = getSlotDataType(elementType);
    slot.dtypeLanes = 1;
    if (contract.dtypeCodes) {
      auto lanes = dyn_cast<IntegerAttr>(contract.dtypeLanes[index]);
      auto codes = dyn_cast<IntegerAttr>(contract.dtypeCodes[index]);
      auto bits = dyn_cast<IntegerAttr>(contract.dtypeBits[index]);
      if (!lanes || !codes || !bits) {
        function.emitError("packed host slot dtype entries must be integers");
        return false;
      }
      slot.dtypeLanes = lowBits32(lanes);
      slot.dtypeCode = lowBits32(codes);
      slot.dtypeBits = lowBits32(bits);
    }

    slots.push_back(std::move(slot));
  }
  return true;
}

/// Writes the frame structure, its layout assertions, the slot table, the
/// schema object and its getter.
void emitFrameAndSchema(OrvaneCEmitter &emitter, StringRef function,
                        ArrayRef<PackedHostSlot> slots,
                        StringRef contractDigest) {
  llvm::raw_ostream &os = emitter.os;
  std::string frame = ("__tolverndsl_frame_" + function).str();
  std::string slotTable = ("__tolverndsl_slots_" + function).str();
  std::string schema = ("__tolverndsl_schema_" + function).str();

  os << "struct " << frame << " {\n";
  os << "    TolvernCallFrameHeaderV9 header;\n";
  for (const PackedHostSlot &slot : slots)
    os << "    " << slot.cType << " " << slot.memberName << ";\n";
  os << "};\n";
  os << "static_assert(offsetof(" << frame
     << ", header) == 0, \"frame header must be first\");\n";
  for (auto [index, slot] : llvm::enumerate(slots)) {
    os << "static_assert(offsetof(" << frame << ", " << slot.memberName
       << ") % alignof(" << slot.cType << ") == 0, \"slot " << index
       << " alignment mismatch\");\n";
    if (index == 0) {
      os << "static_assert(offsetof(" << frame << ", " << slot.memberName
         << ") >= sizeof(TolvernCallFrameHeaderV9), \"slot 0 overlaps frame "
            "header\");\n";
    } else {
      const PackedHostSlot &previous = slots[index - 1];
      os << "static_assert(offsetof(" << frame << ", " << previous.memberName
         << ") + sizeof(" << previous.cType << ") <= offsetof(" << frame
         << ", " << slot.memberName << "), \"packed frame slots overlap\");\n";
    }
  }
  os << "static_assert(sizeof(" << frame << ") % alignof(" << frame
     << ") == 0, \"frame tail padding mismatch\");\n";

  if (!slots.empty()) {
    os << "static const TolvernHostSlotSchemaV2 " << slotTable << "[] = {\n";
    for (const PackedHostSlot &slot : slots) {
      os << "    {" << slot.kind << ", " << slot.flags << ", "
         << slot.dtypeCode << ", " << slot.dtypeBits << ", "
         << slot.dtypeLanes << ", " << slot.encoding << ", "
         << slot.logicalRank << ", " << slot.physicalRank << ", ";
      os << "offsetof(" << frame << ", " << slot.memberName << "), ";
      os << "sizeof(" << slot.cType << "), alignof(" << slot.cType << "), ";
      if (slot.isKernelArgTensorStruct) {
        StringRef type = slot.cType;
        os << "offsetof(" << type << ", ptr), offsetof(" << type
           << ", shape), offsetof(" << type << ", stride), ";
        if (slot.encoding == 1)
          os << "offsetof(" << type << ", physical_shape), offsetof(" << type
             << ", physical_stride), {";
        else
          os << "offsetof(" << type << ", shape), offsetof(" << type
             << ", stride), {";
      } else {
        os << "0, 0, 0, 0, 0, {";
      }
      if (slot.typeDigest.empty())
        emitZeroDigest(emitter);
      else
        emitDigestBytes(emitter, slot.typeDigest);
      os << "}},\n";
    }
    os << "};\n";
  }

  os << "static const TolvernHostSchemaV2 " << schema << " = {\n";
  os << "    0x544C5332U, 9, 2, " << slots.size() << ", 0, sizeof(" << frame
     << "), alignof(" << frame << "), {";
  if (contractDigest.empty())
    emitZeroDigest(emitter);
  else
    emitDigestBytes(emitter, contractDigest);
  os << "}, " << (slots.empty() ? StringRef("nullptr") : StringRef(slotTable))
     << "\n};\n";

  os << "extern \"C\" const TolvernHostSchemaV2* " << function
     << "__tolvern_schema_v2() noexcept\n{\n";
  os << "    return &" << schema << ";\n}\n";
}
} // namespace

//===----------------------------------------------------------------------===//
// Fixed texts and digests
//===----------------------------------------------------------------------===//

StringRef orvanec::getHostAbiDeclarationsText() {
  return StringRef(kHostAbiDeclarations, sizeof(kHostAbiDeclarations) - 1);
}

StringRef orvanec::getCrossCoreFftsHelperText() {
  return StringRef(kCrossCoreFftsHelper, sizeof(kCrossCoreFftsHelper) - 1);
}

void orvanec::emitZeroDigest(OrvaneCEmitter &emitter) {
  for (unsigned byte = 0; byte < 32; ++byte)
    emitter.os << (byte ? ", 0x00" : "0x00");
}

void orvanec::emitDigestBytes(OrvaneCEmitter &emitter, StringRef text) {
  for (size_t position = 0; position < 64; position += 2)
    emitter.os << (position ? ", 0x" : "0x") << text.substr(position, 2);
}

bool orvanec::isLowerHexDigest(StringRef text) {
  return llvm::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

StringRef orvanec::getFunctionName(func::FuncOp function) {
  return function.getSymName();
}

//===----------------------------------------------------------------------===//
// The stub
//===----------------------------------------------------------------------===//

bool OrvaneCEmitter::emitHostStub(func::FuncOp hostFunction) {
  // The stub runs the body's entry block; a declaration has none.
  if (hostFunction.isExternal()) {
    hostFunction.emitError() << "host function '"
                             << getFunctionName(hostFunction)
                             << "' has no body to translate";
    return false;
  }

  // Every contract check runs before any text of the stub.
  SlotContract contract;
  if (!checkContract(hostFunction, contract))
    return false;
  SmallVector<PackedHostSlot, 8> slots;
  if (!deriveSlots(*this, hostFunction, contract, slots))
    return false;

  StringRef name = getFunctionName(hostFunction);
  emitFrameAndSchema(*this, name, slots, contract.contractDigest);

  std::string frame = ("__tolverndsl_frame_" + name).str();
  std::string schema = ("__tolverndsl_schema_" + name).str();
  os << "static int32_t " << name << "__tolvern_invoke_impl(qdlrtStream "
     << kStreamName
     << ", const void* __tolverndsl_raw_frame, uint64_t "
        "__tolverndsl_frame_bytes, const ProfilingCallbacksV1* "
        "__tolverndsl_profile) noexcept\n{\n";
  ++indentLevel;
  indent() << "if (__tolverndsl_raw_frame == nullptr) return 1;\n";
  indent() << "if (__tolverndsl_frame_bytes != sizeof(" << frame
           << ") || (reinterpret_cast<uintptr_t>(__tolverndsl_raw_frame) % "
              "alignof("
           << frame << ")) != 0) return 2;\n";
  indent() << "const auto* __tolverndsl_frame = static_cast<const " << frame
           << "*>(__tolverndsl_raw_frame);\n";
  indent() << "const auto& __tolverndsl_header = __tolverndsl_frame->header;\n";
  indent() << "if (__tolverndsl_header.magic != 0x544C4639U || "
              "__tolverndsl_header.host_abi_version != 9 || "
              "__tolverndsl_header.schema_version != 2 || "
              "__tolverndsl_header.frame_bytes != sizeof("
           << frame << ") || __tolverndsl_header.reserved != 0) return 2;\n";
  indent() << "if (__tolverndsl_header.slot_count != " << slots.size()
           << " || std::memcmp(__tolverndsl_header.contract_digest, " << schema
           << ".contract_digest, 32) != 0) return 3;\n";

  // Host arguments read their frame members in place.
  for (const PackedHostSlot &slot : slots)
    valueNames[slot.argument] = "__tolverndsl_frame->" + slot.memberName;

  for (Operation &op : hostFunction.getBody().front()) {
    if (isa<func::ReturnOp>(op))
      continue;
    if (!emitHostOp(*this, &op))
      return false;
  }

  indent() << "return 0;\n";
  --indentLevel;
  os << "}\n";
  os << "extern \"C\" int32_t " << name
     << "__tolvern_invoke_v9(qdlrtStream stream, const void* frame, uint64_t "
        "bytes) noexcept {\n    return "
     << name << "__tolvern_invoke_impl(stream, frame, bytes, nullptr);\n}\n";
  os << "extern \"C\" int32_t " << name
     << "__tolvern_invoke_profile_v1(qdlrtStream stream, const void* frame, "
        "uint64_t bytes, const ProfilingCallbacksV1* profile) noexcept {\n"
        "    if (!profile || profile->version != 1 || profile->size != "
        "sizeof(ProfilingCallbacksV1) || !profile->begin || !profile->end) "
        "return 4;\n    return "
     << name << "__tolvern_invoke_impl(stream, frame, bytes, profile);\n}\n";
  return true;
}
