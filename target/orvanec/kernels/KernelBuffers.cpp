//===- KernelBuffers.cpp - on-chip buffers and debug counter stores ------===//
//
// The on-chip allocations of a kernel are declared at the top of its body:
// a buffer placed at a byte offset becomes a pointer to that address, one
// without an offset a local array, and the MX scale views and the bias
// table integer handles. Kernels with SIMT code pool their placed UB buffers
// in one storage array with views into it. A buffer is declared to the end
// of its storage where the lowering recorded one larger than its type, so
// that windows into the rest of it stay inside the declaration. At the end
// of a kernel body the debug counter stores write a marker (or a counter
// value) into the slot of the running block in a tensor argument.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/ModuleValidation.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
namespace space = orvenum::memref_space;

/// The integer `velkir.byte_offset` of an allocation, if it has one.
std::optional<int64_t> getByteOffset(memref::AllocOp alloc) {
  if (auto offset =
          alloc->getAttrOfType<IntegerAttr>(velkir::attr::kByteOffset))
    return offset.getValue().getSExtValue();
  return std::nullopt;
}

/// Whether the memory space is declared as an integer handle (the MX scale
/// views of L0A and L0B and the bias table) rather than a pointer.
bool isHandleSpace(int64_t memorySpace) {
  return memorySpace == space::kL0AMx || memorySpace == space::kL0BMx ||
         memorySpace == space::kBias;
}

/// The element count of a static allocation.
int64_t getElementCount(MemRefType type) {
  int64_t count = 1;
  for (int64_t extent : type.getShape())
    count *= extent;
  return count;
}

/// The bits one element of type `element` occupies in memory: an i1 takes
/// a whole byte, as every printer addresses it (a C bool per element); 0
/// without a width.
unsigned getMemoryBits(Type element) {
  return velkir::getMemoryElementBitWidth(element).value_or(0);
}

/// The bytes of storage the lowering recorded for an allocation whose
/// storage outgrows its type, if any.
std::optional<int64_t> getStorageBytes(memref::AllocOp alloc) {
  if (auto bytes =
          alloc->getAttrOfType<IntegerAttr>(velkir::attr::kStorageSizeBytes))
    return bytes.getValue().getSExtValue();
  return std::nullopt;
}
} // namespace

bool OrvaneCEmitter::checkOnChipAllocation(memref::AllocOp alloc) {
  MemRefType type = alloc.getType();
  if (!type.hasStaticShape()) {
    alloc.emitError("on-chip allocation with a dynamic extent cannot be "
                    "declared in OrvaneC");
    return false;
  }
  if (velkir::getElementBitWidth(type.getElementType()) == 0) {
    alloc.emitError() << "on-chip allocation of element type "
                      << type.getElementType()
                      << " has no bit width for its OrvaneC declaration";
    return false;
  }
  // Its size in bits, and so every count of its declaration, fits 64 bits.
  std::optional<uint64_t> bytes = getAllocationBytes(alloc);
  if (!bytes || *bytes > uint64_t(std::numeric_limits<int64_t>::max() / 8)) {
    alloc.emitError() << "on-chip allocation of type " << type
                      << " is too large to be declared in OrvaneC";
    return false;
  }
  return true;
}

bool OrvaneCEmitter::emitBufferDeclaration(memref::AllocOp alloc,
                                           StringRef name) {
  if (!checkOnChipAllocation(alloc))
    return false;
  MemRefType type = alloc.getType();
  int64_t memorySpace = orvenum::getMemRefSpaceNumber(type).value_or(-1);
  std::optional<int64_t> offset = getByteOffset(alloc);
  if (isHandleSpace(memorySpace)) {
    indent();
    os << "uint64_t " << name << " = static_cast<uint64_t>("
       << offset.value_or(0) << ")";
    if (memorySpace != space::kBias)
      os << " / 16";
    os << ";\n";
    return true;
  }
  std::string pointee =
      (getOrvAddressSpaceQualifier(static_cast<uint32_t>(memorySpace)) + " " +
       getOrvScalarTypeName(type.getElementType()))
          .str();
  indent();
  if (offset) {
    os << pointee << "* " << name << " = (" << pointee
       << "*)(uintptr_t)(uint64_t)(" << *offset << ");\n";
    return true;
  }
  int64_t count = getElementCount(type);
  unsigned width = getMemoryBits(type.getElementType());
  if (width <= 7) {
    int64_t perByte = 8 / width;
    count = (count + perByte - 1) / perByte;
  }
  // The array holds the whole storage, also past the type's elements.
  if (std::optional<int64_t> storage = getStorageBytes(alloc)) {
    int64_t unitBits = width <= 7 ? 8 : width;
    count = std::max(count, (*storage * 8 + unitBits - 1) / unitBits);
  }
  os << pointee << " " << name << "[" << count << "];\n";
  return true;
}

bool OrvaneCEmitter::emitOnChipBufferDeclarations(
    ArrayRef<memref::AllocOp> allocs, ArrayRef<std::string> names) {
  struct Candidate {
    unsigned index;
    int64_t offset;
    Type elementType;
  };
  SmallVector<Candidate> candidates;
  llvm::SmallDenseSet<unsigned> candidateIndices;
  int64_t largestEnd = 0;
  bool oneElementType = true;
  std::optional<unsigned> root;
  for (auto [index, allocRef] : llvm::enumerate(allocs)) {
    memref::AllocOp alloc = allocRef;
    MemRefType type = alloc.getType();
    std::optional<int64_t> offset = getByteOffset(alloc);
    if (!orvenum::hasMemRefSpace(type, space::kUB) || !offset ||
        !type.hasStaticShape())
      continue;
    // A buffer reaches to the end of its storage, which windows into it
    // may address beyond its type.
    std::optional<uint64_t> size = getAllocationBytes(alloc);
    if (!size || *size == 0 ||
        *size > uint64_t(std::numeric_limits<int64_t>::max()))
      continue;
    int64_t bytes = *size;
    if (alloc->hasAttr(velkir::attr::kOnChipSpaceRoot)) {
      // The storage array starts at the root, so only a root at offset 0
      // keeps every view at its planned address.
      if (*offset != 0) {
        alloc.emitError("on-chip space root must be placed at byte offset 0");
        return false;
      }
      root = candidates.size();
    }
    if (!candidates.empty() && candidates.front().elementType !=
                                   type.getElementType())
      oneElementType = false;
    largestEnd = std::max(largestEnd, *offset + bytes);
    candidates.push_back({static_cast<unsigned>(index), *offset,
                          type.getElementType()});
    candidateIndices.insert(index);
  }

  if (!candidates.empty()) {
    std::string storageName;
    std::string storageType;
    unsigned unitBits;
    std::optional<unsigned> holder;
    if (root) {
      holder = candidates[*root].index;
      storageName = names[*holder];
      storageType = getOrvScalarTypeName(candidates[*root].elementType);
      unitBits = getMemoryBits(candidates[*root].elementType);
    } else {
      Type common = candidates.front().elementType;
      unsigned commonBits = getMemoryBits(common);
      if (!oneElementType || commonBits < 8 || commonBits % 8 != 0) {
        storageName = freshName("ub_storage");
        storageType = "uint8_t";
        unitBits = 8;
      } else {
        for (const Candidate &candidate : candidates) {
          if (candidate.offset == 0) {
            holder = candidate.index;
            break;
          }
        }
        storageName = holder ? names[*holder] : freshName("ub_storage");
        storageType = getOrvScalarTypeName(common);
        unitBits = commonBits;
      }
    }
    indent();
    os << "__ubuf__ " << storageType << " " << storageName << "["
       << (largestEnd * 8 + unitBits - 1) / unitBits << "];\n";
    for (const Candidate &candidate : candidates) {
      if (holder && candidate.index == *holder)
        continue;
      StringRef elementType = getOrvScalarTypeName(candidate.elementType);
      indent();
      os << "__ubuf__ " << elementType << "* " << names[candidate.index]
         << " = reinterpret_cast<__ubuf__ " << elementType
         << "*>(reinterpret_cast<__ubuf__ uint8_t*>(" << storageName
         << ") + " << candidate.offset << ");\n";
    }
  }

  for (auto [index, alloc] : llvm::enumerate(allocs))
    if (!candidateIndices.contains(index) &&
        !emitBufferDeclaration(memref::AllocOp(alloc), names[index]))
      return false;
  os << "\n";
  return true;
}

void OrvaneCEmitter::emitDebugCounterStores(
    func::FuncOp kernel, const llvm::DenseMap<uint32_t, unsigned> &tensorOrdinals,
    ArrayRef<std::string> gmNames) {
  auto entries =
      kernel->getAttrOfType<ArrayAttr>(velkir::attr::kDebugCounterStores);
  if (!entries)
    return;
  StringRef kernelCore;
  if (auto core = kernel->getAttrOfType<StringAttr>(velkir::attr::kCore))
    kernelCore = core.getValue();

  // Counter identifier -> (C name of the counter allocation, its core).
  llvm::DenseMap<int64_t, std::pair<std::string, std::string>> counters;
  kernel.walk([&](memref::AllocOp alloc) {
    auto id = alloc->getAttrOfType<IntegerAttr>(velkir::attr::kDebugCounterId);
    if (!id)
      return;
    std::string core;
    if (auto attr = alloc->getAttrOfType<StringAttr>(velkir::attr::kCore))
      core = attr.getValue().str();
    counters[id.getValue().getSExtValue()] = {getSsaName(alloc.getResult()),
                                              core};
  });

  for (Attribute element : entries) {
    auto entry = dyn_cast<ArrayAttr>(element);
    if (!entry || (entry.size() != 2 && entry.size() != 3))
      continue;
    auto position = dyn_cast<IntegerAttr>(entry[0]);
    auto slot = dyn_cast<IntegerAttr>(entry[1]);
    if (!position || !slot)
      continue;
    auto ordinal = tensorOrdinals.find(
        static_cast<uint32_t>(position.getValue().getSExtValue()));
    if (ordinal == tensorOrdinals.end() || ordinal->second >= gmNames.size())
      continue;
    std::string value = "1";
    if (entry.size() == 3) {
      if (auto id = dyn_cast<IntegerAttr>(entry[2])) {
        auto counter = counters.find(id.getValue().getSExtValue());
        if (counter != counters.end()) {
          const std::string &counterCore = counter->second.second;
          if (!kernelCore.empty() && !counterCore.empty() &&
              kernelCore != counterCore)
            continue;
          value = counter->second.first + "[0]";
        }
      }
    }
    indent();
    os << gmNames[ordinal->second] << "[((" << slot.getValue().getSExtValue()
       << " * static_cast<int64_t>(block_num) + "
          "static_cast<int64_t>(block_idx)) * 2 + orv_get_sub_block_id()) * 8] = "
       << value << ";\n";
  }
}
