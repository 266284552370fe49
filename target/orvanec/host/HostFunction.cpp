//===- HostFunction.cpp - host bodies and kernel launches -----------------===//
//
// The body of a host function becomes the body of its stub's
// implementation function. Layout and pointer metadata operations write
// nothing: the kernel launch, `velkir.extract_dim` and the pointer
// provenance follow their operands back to them. A launch fills a kernel
// argument structure for every tensor view it passes, then writes the
// profiling begin call, the triple-chevron launch and the profiling end
// call; the two calls run only when the stub was entered through its
// profiling entry point, and a non-zero status from either becomes the
// stub's return code. A block count the launch cannot carry (negative or
// above 32 bits) is refused: a constant one when the launch is translated,
// one known only at run time by the stub, which returns
// `kBlockCountStatus` before the begin call and launches nothing.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/host/HostEmission.h"
#include "target/orvanec/KernelCommon.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/PrinterSupport.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/kernel/OnChipPlacement.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"

#include <limits>

using namespace mlir;
using namespace mlir::orvanec;

namespace attr = mlir::velkir::attr;

namespace {
/// Whether a leaf of a shape or stride tree is dynamic.
bool isDynamicLeaf(int64_t leaf) {
  return leaf == -1 || leaf == std::numeric_limits<int64_t>::min();
}

/// The text bound to `value`, or empty when it has none (no diagnostic).
std::string lookupName(OrvaneCEmitter &emitter, Value value) {
  auto it = emitter.valueNames.find(value);
  return it == emitter.valueNames.end() ? std::string() : it->second;
}

/// A fresh name with `prefix`, never "dim3": a local of that name would
/// hide the launch configuration type for the rest of its scope.
std::string freshLocalName(OrvaneCEmitter &emitter, StringRef prefix) {
  std::string name = emitter.freshName(prefix);
  if (name == "dim3")
    name = emitter.freshName(prefix);
  return name;
}

/// The profiling data-type code of a tensor element type.
uint32_t getProfilingDataType(Type type) {
  if (type.isF32())
    return 0;
  if (type.isF16())
    return 1;
  if (type.isF64())
    return 11;
  if (type.isBF16())
    return 27;
  if (isa<velkir::ZuFloat8Type>(type))
    return 34;
  if (type.isFloat8E5M2())
    return 35;
  if (type.isFloat8E4M3FN())
    return 36;
  if (isa<velkir::FP8E8M0Type>(type))
    return 37;
  if (isa<velkir::Fp4x2E2M1Type>(type))
    return 40;
  if (auto integer = dyn_cast<IntegerType>(type)) {
    bool isUnsigned = integer.isUnsigned();
    switch (integer.getWidth()) {
    case 1:
      return 12;
    case 8:
      return isUnsigned ? 4 : 2;
    case 16:
      return isUnsigned ? 7 : 6;
    case 32:
      return isUnsigned ? 8 : 3;
    case 64:
      return isUnsigned ? 10 : 9;
    default:
      break;
    }
  }
  return 4294967295u;
}

/// The profiling format code of a tensor's layout map kind.
uint32_t getProfilingFormat(velkir::LayoutMapKind kind) {
  switch (kind) {
  case velkir::LayoutMapKind::identity:
    return 2;
  case velkir::LayoutMapKind::nd2nz:
    return 29;
  default:
    return 4294967295u;
  }
}

/// The operations of a host block in its own C scope (the terminator's
/// values are read by its owner's form).
bool emitHostBlock(OrvaneCEmitter &emitter, Block &block) {
  size_t outerViews = emitter.hostLaunchViews.size();
  for (Operation &op : block)
    if (!emitHostOp(emitter, &op))
      return false;
  // Structures declared in the block's scope do not exist after it: a later
  // launch of the same view declares its own.
  for (Value view : llvm::drop_begin(emitter.hostLaunchViews, outerViews))
    emitter.valueNames.erase(view);
  emitter.hostLaunchViews.resize(outerViews);
  return true;
}

/// The host loop: an `int64_t` counting loop over the body's operations.
bool emitHostFor(OrvaneCEmitter &emitter, scf::ForOp loop) {
  // Loop-carried values have no host form.
  if (loop.getNumResults() != 0) {
    loop->emitError("unsupported host op in OrvaneC translation: 'scf.for'");
    return false;
  }
  std::string iv = emitter.bindValueName(loop.getInductionVar(), "i");
  std::string lb = emitter.getSsaName(loop.getLowerBound());
  std::string ub = emitter.getSsaName(loop.getUpperBound());
  std::string step = emitter.getSsaName(loop.getStep());
  if (!emitter.emitLoopUnrollPragma(loop))
    return false;
  emitter.indent() << "for (int64_t " << iv << " = " << lb << "; " << iv
                   << " < " << ub << "; " << iv << " += " << step << ") {\n";
  ++emitter.indentLevel;
  if (!emitHostBlock(emitter, *loop.getBody()))
    return false;
  --emitter.indentLevel;
  emitter.indent() << "}\n";
  return true;
}

/// The operations whose values other host forms fold into their text.
bool isHostMetadataOp(Operation *op) {
  return isa<velkir::MakePointerOp, velkir::MakeShapeOp, velkir::MakeStrideOp,
             velkir::MakeLayoutOp, velkir::MakeMemRefOp,
             velkir::ExtractPointerOp, velkir::ExtractLayoutOp,
             velkir::ExtractShapeOp, velkir::ExtractStrideOp,
             velkir::ExtractPhysicalLayoutOp>(op);
}

/// The shape (or stride) tree behind a `velkir.make_memref` view: its
/// flattened leaves and the dynamic values of its `velkir.make_shape` (or
/// `velkir.make_stride`), when there is one. Errors are reported through
/// `report`.
template <typename ReportFn>
LogicalResult getDerivedMetadata(velkir::MakeMemRefOp memref, bool stride,
                                 velkir::LeafVector &leaves,
                                 SmallVectorImpl<Value> &dynamicValues,
                                 ReportFn report) {
  auto layout = memref.getLayout().getDefiningOp<velkir::MakeLayoutOp>();
  if (!layout)
    return report("derived memref has no make_layout source");
  if (!stride) {
    Value shape = layout.getShape();
    auto shapeType = dyn_cast_or_null<velkir::ShapeType>(
        shape ? shape.getType() : Type());
    if (!shapeType)
      return report("derived memref shape has no ShapeType");
    velkir::collectShapeLeaves(shapeType, leaves);
    if (auto make = shape.getDefiningOp<velkir::MakeShapeOp>())
      llvm::append_range(dynamicValues, make.getDynamicValues());
    return success();
  }
  Value strideValue = layout.getStride();
  auto strideType = dyn_cast_or_null<velkir::StrideType>(
      strideValue ? strideValue.getType() : Type());
  if (!strideType)
    return report("derived memref stride has no StrideType");
  velkir::collectStrideLeaves(strideType, leaves);
  if (auto make = strideValue.getDefiningOp<velkir::MakeStrideOp>())
    llvm::append_range(dynamicValues, make.getDynamicValues());
  return success();
}
} // namespace

//===----------------------------------------------------------------------===//
// Host dispatch
//===----------------------------------------------------------------------===//

namespace {
using HostHandler = bool (*)(OrvaneCEmitter &, Operation *);

/// A printer that takes the C operator (or comparison) it writes.
#define TOLVERN_HOST_PRINT_WITH(printer, text)                                 \
  [](OrvaneCEmitter &emitter, Operation *op) {                                 \
    return succeeded(emitter.printer(op, text));                               \
  }

/// The floating-point forms that differ between host and device code, in
/// their host form (library builtins of f32 or f64).
#define TOLVERN_HOST_FORM(printer)                                             \
  [](OrvaneCEmitter &emitter, Operation *op) {                                 \
    return succeeded(emitter.printer(op, /*device=*/false));                   \
  }

/// The host forms, by operation class; built once per process.
const llvm::DenseMap<TypeID, HostHandler> &getHostDispatchTable() {
  static const llvm::DenseMap<TypeID, HostHandler> table = [] {
    const std::pair<TypeID, HostHandler> rows[] = {
        {TypeID::get<velkir::ExtractDimOp>(),
         [](OrvaneCEmitter &e, Operation *op) {
           return succeeded(emitExtractDim(e, cast<velkir::ExtractDimOp>(op)));
         }},
        {TypeID::get<scf::ForOp>(),
         [](OrvaneCEmitter &e, Operation *op) {
           return emitHostFor(e, cast<scf::ForOp>(op));
         }},
        {TypeID::get<scf::IfOp>(),
         [](OrvaneCEmitter &e, Operation *op) {
           return e.emitIfOp(cast<scf::IfOp>(op), [&e](Block &block) {
             return emitHostBlock(e, block);
           });
         }},
        {TypeID::get<scf::YieldOp>(),
         [](OrvaneCEmitter &, Operation *) { return true; }},
        {TypeID::get<velkir::DataStructAllocOp>(),
         [](OrvaneCEmitter &e, Operation *op) {
           return succeeded(
               emitDataStructAlloc(e, cast<velkir::DataStructAllocOp>(op)));
         }},
        {TypeID::get<velkir::KernelLaunchOp>(),
         [](OrvaneCEmitter &e, Operation *op) {
           return succeeded(
               emitKernelLaunch(e, cast<velkir::KernelLaunchOp>(op)));
         }},
        // Scalar arithmetic through the scalar printers.
        {TypeID::get<arith::ConstantOp>(),
         printWith<&OrvaneCEmitter::emitConstantOp>},
        {TypeID::get<arith::AddIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitAddIOp, "+")},
        {TypeID::get<arith::SubIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitSubIOp, "-")},
        {TypeID::get<arith::MulIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitMulIOp, "*")},
        {TypeID::get<arith::AddFOp>(),
         TOLVERN_HOST_PRINT_WITH(emitAddFOp, "+")},
        {TypeID::get<arith::SubFOp>(),
         TOLVERN_HOST_PRINT_WITH(emitSubFOp, "-")},
        {TypeID::get<arith::MulFOp>(),
         TOLVERN_HOST_PRINT_WITH(emitMulFOp, "*")},
        {TypeID::get<arith::DivFOp>(),
         TOLVERN_HOST_PRINT_WITH(emitDivFOp, "/")},
        {TypeID::get<arith::DivSIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitDivSIOp, "/")},
        {TypeID::get<arith::RemSIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitRemSIOp, "%")},
        {TypeID::get<arith::DivUIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitDivUIOp, "/")},
        {TypeID::get<arith::RemUIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitRemUIOp, "%")},
        {TypeID::get<arith::MinSIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitMinSIOp, "<")},
        {TypeID::get<arith::MinUIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitMinUIOp, "<")},
        {TypeID::get<arith::MaxSIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitMaxSIOp, ">")},
        {TypeID::get<arith::MaxUIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitMaxUIOp, ">")},
        {TypeID::get<arith::AndIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitAndIOp, "&")},
        {TypeID::get<arith::OrIOp>(), TOLVERN_HOST_PRINT_WITH(emitOrIOp, "|")},
        {TypeID::get<arith::XOrIOp>(),
         TOLVERN_HOST_PRINT_WITH(emitXOrIOp, "^")},
        {TypeID::get<arith::RemFOp>(), TOLVERN_HOST_FORM(emitRemFOp)},
        {TypeID::get<arith::MinNumFOp>(), TOLVERN_HOST_FORM(emitMinNumFOp)},
        {TypeID::get<arith::MaxNumFOp>(), TOLVERN_HOST_FORM(emitMaxNumFOp)},
        {TypeID::get<arith::ShLIOp>(), printWith<&OrvaneCEmitter::emitShiftOp>},
        {TypeID::get<arith::ShRUIOp>(),
         printWith<&OrvaneCEmitter::emitShiftOp>},
        {TypeID::get<arith::ShRSIOp>(),
         printWith<&OrvaneCEmitter::emitShiftOp>},
        {TypeID::get<arith::CeilDivUIOp>(),
         printWith<&OrvaneCEmitter::emitRoundedDivisionOp>},
        {TypeID::get<arith::CeilDivSIOp>(),
         printWith<&OrvaneCEmitter::emitRoundedDivisionOp>},
        {TypeID::get<arith::FloorDivSIOp>(),
         printWith<&OrvaneCEmitter::emitRoundedDivisionOp>},
        {TypeID::get<arith::MinimumFOp>(),
         printWith<&OrvaneCEmitter::emitMinimumMaximumFOp>},
        {TypeID::get<arith::MaximumFOp>(),
         printWith<&OrvaneCEmitter::emitMinimumMaximumFOp>},
        {TypeID::get<arith::NegFOp>(), printWith<&OrvaneCEmitter::emitNegFOp>},
        {TypeID::get<arith::CmpFOp>(), printWith<&OrvaneCEmitter::emitCmpFOp>},
        {TypeID::get<arith::CmpIOp>(), printWith<&OrvaneCEmitter::emitCmpIOp>},
        {TypeID::get<arith::SelectOp>(),
         printWith<&OrvaneCEmitter::emitSelectOp>},
        {TypeID::get<arith::BitcastOp>(),
         printWith<&OrvaneCEmitter::emitBitcastOp>},
        {TypeID::get<arith::IndexCastOp>(),
         printWith<&OrvaneCEmitter::emitIndexCastOp>},
        {TypeID::get<arith::IndexCastUIOp>(),
         printWith<&OrvaneCEmitter::emitIndexCastUIOp>},
        {TypeID::get<arith::TruncIOp>(),
         printWith<&OrvaneCEmitter::emitTruncIOp>},
        {TypeID::get<arith::ExtSIOp>(),
         printWith<&OrvaneCEmitter::emitExtSIOp>},
        {TypeID::get<arith::ExtUIOp>(),
         printWith<&OrvaneCEmitter::emitExtUIOp>},
        {TypeID::get<arith::ExtFOp>(), printWith<&OrvaneCEmitter::emitExtFOp>},
        {TypeID::get<arith::TruncFOp>(),
         printWith<&OrvaneCEmitter::emitTruncFOp>},
        {TypeID::get<arith::SIToFPOp>(),
         printWith<&OrvaneCEmitter::emitSIToFPOp>},
        {TypeID::get<arith::UIToFPOp>(),
         printWith<&OrvaneCEmitter::emitUIToFPOp>},
        {TypeID::get<arith::FPToSIOp>(),
         printWith<&OrvaneCEmitter::emitFPToSIOp>},
        {TypeID::get<arith::FPToUIOp>(),
         printWith<&OrvaneCEmitter::emitFPToUIOp>},
        // Field accesses of data-structure locals.
        {TypeID::get<velkir::DataStructGetOp>(),
         printWith<&OrvaneCEmitter::emitDataStructGetOp>},
        {TypeID::get<velkir::DataStructSetOp>(),
         printWith<&OrvaneCEmitter::emitDataStructSetOp>},
    };
    llvm::DenseMap<TypeID, HostHandler> map;
    for (const auto &[id, handler] : rows)
      map.try_emplace(id, handler);
    return map;
  }();
  return table;
}

#undef TOLVERN_HOST_PRINT_WITH
#undef TOLVERN_HOST_FORM
} // namespace

bool orvanec::emitHostOp(OrvaneCEmitter &emitter, Operation *op) {
  // Selection is by registered class: an unregistered operation carrying a
  // known name matches nothing.
  if (std::optional<RegisteredOperationName> info = op->getRegisteredInfo()) {
    if (isHostMetadataOp(op))
      return true;
    const llvm::DenseMap<TypeID, HostHandler> &table = getHostDispatchTable();
    auto it = table.find(info->getTypeID());
    if (it != table.end())
      return it->second(emitter, op);
  }
  op->emitError() << "unsupported host op in OrvaneC translation: '"
                  << op->getName() << "'";
  return false;
}

//===----------------------------------------------------------------------===//
// Dimension extraction and data-structure allocation
//===----------------------------------------------------------------------===//

LogicalResult orvanec::emitExtractDim(OrvaneCEmitter &emitter,
                                      velkir::ExtractDimOp op) {
  auto fail = [&](const Twine &message) -> LogicalResult {
    op.emitOpError(message);
    return failure();
  };

  Operation *extractor = op.getSource().getDefiningOp();
  bool stride;
  Value layoutValue;
  if (auto shape = dyn_cast_or_null<velkir::ExtractShapeOp>(extractor)) {
    stride = false;
    layoutValue = shape.getLayout();
  } else if (auto strides =
                 dyn_cast_or_null<velkir::ExtractStrideOp>(extractor)) {
    stride = true;
    layoutValue = strides.getLayout();
  } else {
    return fail("extract_dim survived to codegen but its operand is not a "
                "logical/physical shape or stride extractor (the static-fold "
                "path in LowerExtractDim should have replaced it with "
                "arith.constant)");
  }

  StringRef field = stride ? "stride" : "shape";
  Value memref;
  if (auto layout =
          layoutValue.getDefiningOp<velkir::ExtractPhysicalLayoutOp>()) {
    field = stride ? "physical_stride" : "physical_shape";
    memref = layout.getSource();
    if (!isa<BlockArgument>(memref))
      return fail("extract_dim memref operand is neither a func.func block "
                  "argument nor a make_memref zero-copy view");
  } else if (auto layout =
                 layoutValue.getDefiningOp<velkir::ExtractLayoutOp>()) {
    memref = layout.getSource();
  } else {
    return fail("extract_dim chain missing extract_layout");
  }

  int64_t index = op.getIndex();
  std::string expression;
  if (auto argument = dyn_cast<BlockArgument>(memref)) {
    if (!isa_and_nonnull<func::FuncOp>(argument.getOwner()->getParentOp()))
      return fail("extract_dim block argument is not owned by func.func");
    std::string name = lookupName(emitter, memref);
    if (name.empty())
      return fail("block-arg memref has no emitted POD-struct parameter name "
                  "(was kernel signature emitted?)");
    // Only nd2nz argument structures have physical members.
    auto tensor = dyn_cast<velkir::TensorType>(memref.getType());
    if (field.starts_with("physical") &&
        (!tensor || tensor.getLayoutMapKind() != velkir::LayoutMapKind::nd2nz))
      return fail("physical extract_dim of argument #" +
                  Twine(argument.getArgNumber()) + " ('" + name +
                  "'): its layout is not nd2nz, so its kernel argument "
                  "structure has no " + field + " member");
    expression = name + "." + field.str() + "[" + std::to_string(index) + "]";
  } else {
    auto view = memref.getDefiningOp<velkir::MakeMemRefOp>();
    if (!view)
      return fail("logical extract_dim memref is not a make_memref view");
    velkir::LeafVector leaves;
    SmallVector<Value> dynamicValues;
    if (failed(getDerivedMetadata(view, stride, leaves, dynamicValues, fail)))
      return failure();
    if (index < 0 || static_cast<uint64_t>(index) >= leaves.size())
      return fail("extract_dim index is outside derived memref metadata");
    int64_t leaf = leaves[index];
    if (!isDynamicLeaf(leaf)) {
      expression = std::to_string(leaf);
    } else {
      size_t dynamicIndex = llvm::count_if(
          ArrayRef<int64_t>(leaves).take_front(index), isDynamicLeaf);
      if (dynamicIndex >= dynamicValues.size())
        return fail("derived memref dynamic metadata operand is missing");
      expression = lookupName(emitter, dynamicValues[dynamicIndex]);
      if (expression.empty())
        return fail("derived memref dynamic metadata has no emitted C value");
    }
  }

  std::string name = freshLocalName(emitter, "dim");
  emitter.valueNames[op.getResult()] = name;
  emitter.indent() << "int64_t " << name << " = " << expression << ";\n";
  return success();
}

LogicalResult orvanec::emitDataStructAlloc(OrvaneCEmitter &emitter,
                                           velkir::DataStructAllocOp op) {
  std::string name = emitter.bindValueName(op.getResult(), "ds");
  emitter.indent() << emitter.getCTypeName(op.getResult().getType(), op) << " "
                   << name << "{};\n";
  return success();
}

//===----------------------------------------------------------------------===//
// Kernel launch
//===----------------------------------------------------------------------===//

LogicalResult orvanec::emitHostTensorPointer(OrvaneCEmitter &emitter,
                                             Value pointer,
                                             StringRef elementCType,
                                             Operation *diagnosticOp,
                                             std::string &text) {
  // Followed iteratively: make_memref views of extracted pointers may nest.
  while (true) {
    if (isa<BlockArgument>(pointer)) {
      diagnosticOp->emitError(
          "unsupported host tensor pointer provenance: block argument");
      return failure();
    }
    Operation *producer = pointer.getDefiningOp();
    if (auto make = dyn_cast<velkir::MakePointerOp>(producer)) {
      std::string address = lookupName(emitter, make.getAddress());
      if (address.empty()) {
        diagnosticOp->emitError(
            "host tensor make_pointer address has no emitted C value");
        return failure();
      }
      text = ("(__gm__ " + elementCType + "*)(uintptr_t)(uint64_t)(" +
              address + ")")
                 .str();
      return success();
    }
    auto extract = dyn_cast<velkir::ExtractPointerOp>(producer);
    if (!extract) {
      diagnosticOp->emitError()
          << "unsupported host tensor pointer provenance: "
          << producer->getName();
      return failure();
    }
    Value tensor = extract.getSource();
    if (auto view = tensor.getDefiningOp<velkir::MakeMemRefOp>()) {
      pointer = view.getPointer();
      continue;
    }
    std::string name = lookupName(emitter, tensor);
    if (name.empty()) {
      diagnosticOp->emitError(
          "host tensor extract_pointer source has no emitted POD-struct value");
      return failure();
    }
    auto tensorType = dyn_cast<velkir::TensorType>(tensor.getType());
    if (!tensorType) {
      diagnosticOp->emitError(
          "host tensor extract_pointer source has no Tensor type");
      return failure();
    }
    text = name + ".ptr";
    if (getOrvScalarTypeName(tensorType.getPointer().getDtype()) !=
        elementCType)
      text = ("reinterpret_cast<__gm__ " + elementCType + "*>(" + text + ")")
                 .str();
    return success();
  }
}

namespace {
/// The three extents of the i64 dense array attribute `name` of `launch`;
/// empty when there is no such attribute and the launch falls back.
ArrayRef<int64_t> getDim3Extents(Operation *launch, StringRef name) {
  auto extents = launch->getAttrOfType<DenseI64ArrayAttr>(name);
  if (!extents || extents.size() != 3)
    return {};
  return extents.asArrayRef();
}
} // namespace

std::string orvanec::formatDim3Attribute(Operation *launch, StringRef name,
                                         StringRef fallback) {
  ArrayRef<int64_t> values = getDim3Extents(launch, name);
  if (values.empty())
    return fallback.str();
  return std::to_string(values[0]) + ", " + std::to_string(values[1]) + ", " +
         std::to_string(values[2]);
}

namespace {
/// Declares and fills the kernel argument structure of a tensor view that a
/// launch passes as argument `position`; binds the view to its name.
LogicalResult emitLaunchTensorView(OrvaneCEmitter &emitter,
                                   velkir::KernelLaunchOp launch,
                                   unsigned position, Value argument,
                                   velkir::TensorType type) {
  auto view = argument.getDefiningOp<velkir::MakeMemRefOp>();
  if (!view) {
    launch.emitError() << "host kernel launch memref argument #" << position
                       << " is neither a host block argument nor a "
                          "make_memref value";
    return failure();
  }
  std::string name = emitter.bindValueName(argument, "arg");
  emitter.hostLaunchViews.push_back(argument);
  emitter.indent() << getKernelArgTensorStructName(type) << " " << name
                   << "{};\n";
  std::string pointer;
  if (failed(emitHostTensorPointer(
          emitter, view.getPointer(),
          getOrvScalarTypeName(type.getPointer().getDtype()), view, pointer)))
    return failure();
  emitter.indent() << name << ".ptr = " << pointer << ";\n";

  // Each dynamic leaf takes the next unused dynamic value of the tree's
  // constructor; a leaf without one has no value to launch with.
  auto fillMember = [&](StringRef member, ArrayRef<int64_t> leaves,
                        bool stride) -> LogicalResult {
    velkir::LeafVector unused;
    SmallVector<Value> dynamicValues;
    auto ignore = [](const Twine &) { return failure(); };
    if (failed(getDerivedMetadata(view, stride, unused, dynamicValues,
                                  ignore)))
      dynamicValues.clear();
    size_t next = 0;
    for (auto [index, leaf] : llvm::enumerate(leaves)) {
      std::string value;
      if (!isDynamicLeaf(leaf)) {
        value = std::to_string(leaf);
      } else {
        if (next >= dynamicValues.size()) {
          launch.emitError(
              "derived memref dynamic metadata operand is missing");
          return failure();
        }
        value = emitter.getSsaName(dynamicValues[next++]);
      }
      emitter.indent() << name << "." << member << "[" << index
                       << "] = " << value << ";\n";
    }
    return success();
  };
  velkir::LeafVector shape, stride;
  velkir::collectShapeLeaves(type.getLogicalLayout().getShape(), shape);
  velkir::collectStrideLeaves(type.getLogicalLayout().getStride(), stride);
  if (failed(fillMember("shape", shape, /*stride=*/false)) ||
      failed(fillMember("stride", stride, /*stride=*/true)))
    return failure();
  if (type.getLayoutMapKind() != velkir::LayoutMapKind::nd2nz)
    return success();

  // The physical members of an nd2nz structure come from the view type's
  // physical layout, which must be static: zeros would read as a layout.
  velkir::LeafVector physicalShape, physicalStride;
  velkir::collectShapeLeaves(type.getPhysicalLayout().getShape(),
                             physicalShape);
  velkir::collectStrideLeaves(type.getPhysicalLayout().getStride(),
                              physicalStride);
  if (physicalShape.size() != physicalStride.size() ||
      llvm::any_of(physicalShape, isDynamicLeaf) ||
      llvm::any_of(physicalStride, isDynamicLeaf)) {
    launch.emitError() << "host kernel launch memref argument #" << position
                       << " is an nd2nz view without a static physical "
                          "layout; its physical shape and stride cannot be "
                          "filled";
    return failure();
  }
  for (auto [index, leaf] : llvm::enumerate(physicalShape))
    emitter.indent() << name << ".physical_shape[" << index << "] = " << leaf
                     << ";\n";
  for (auto [index, leaf] : llvm::enumerate(physicalStride))
    emitter.indent() << name << ".physical_stride[" << index << "] = " << leaf
                     << ";\n";
  return success();
}

/// Fails after an error, naming the setting, on a launch no launch
/// configuration can take: a `block_shape` or `thread_shape` that is not
/// three extents (a shorter one would be dropped, not read), dynamic UB
/// bytes outside 0 to the UB capacity, and for SIMT launches block or thread
/// extents (the `block_shape` and `thread_shape` attributes, or the thread
/// count they fall back to) that do not fit the 32 unsigned bits of a
/// `dim3` field, or a thread count outside 1 to the kernel's launch bounds.
LogicalResult checkLaunchSettings(velkir::KernelLaunchOp launch) {
  for (StringRef name : {velkir::attr::kBlockShape, velkir::attr::kThreadShape})
    if (Attribute setting = launch->getAttr(name);
        setting && getDim3Extents(launch, name).empty())
      return launch.emitOpError()
             << name << " " << setting
             << " is not three extents: a launch takes one per dim3 axis";
  int64_t ubBytes = launch.getDynUbBufAttr().getInt();
  uint64_t ubCapacity =
      velkir::getOnChipSpaceInfo(static_cast<uint32_t>(velkir::MemLoc::ub))
          .capacity;
  if (ubBytes < 0 || static_cast<uint64_t>(ubBytes) > ubCapacity)
    return launch.emitOpError() << "dyn_ub_buf " << ubBytes
                                << " does not fit the launch: it takes 0 to "
                                << ubCapacity << " bytes of UB";
  if (!launch.getSimtKernel())
    return success();
  auto check = [&](StringRef name,
                   ArrayRef<int64_t> extents) -> LogicalResult {
    for (int64_t extent : extents)
      if (extent < 0 || extent > velkir::KernelLaunchOp::kMaxBlockCount)
        return launch.emitOpError()
               << name << " extent " << extent
               << " does not fit the launch: it takes 0 to "
               << velkir::KernelLaunchOp::kMaxBlockCount;
    return success();
  };
  int64_t threads = launch.getThreadDimAttr().getInt();
  ArrayRef<int64_t> threadShape =
      getDim3Extents(launch, velkir::attr::kThreadShape);
  if (failed(check(velkir::attr::kBlockShape,
                   getDim3Extents(launch, velkir::attr::kBlockShape))) ||
      failed(threadShape.empty()
                 ? check("thread_dim", threads)
                 : check(velkir::attr::kThreadShape, threadShape)))
    return failure();
  // The product of the thread extents is formed only while it stays within
  // the bounds, so it cannot overflow.
  bool none =
      threadShape.empty() ? threads == 0 : llvm::is_contained(threadShape, 0);
  bool beyond =
      threadShape.empty() && static_cast<uint64_t>(threads) > kSimtLaunchBounds;
  uint64_t count = 1;
  for (int64_t extent : threadShape) {
    if (none || count > kSimtLaunchBounds / static_cast<uint64_t>(extent)) {
      beyond = !none;
      break;
    }
    count *= static_cast<uint64_t>(extent);
  }
  if (none || beyond) {
    InFlightDiagnostic diag = launch.emitOpError();
    if (threadShape.empty())
      diag << "thread_dim gives " << threads;
    else
      diag << velkir::attr::kThreadShape << " gives "
           << (none ? std::string("0")
                    : "more than " + std::to_string(kSimtLaunchBounds));
    return diag << " threads per block; a SIMT launch takes 1 to "
                << kSimtLaunchBounds << ", the kernel's launch bounds";
  }
  return success();
}
} // namespace

LogicalResult orvanec::emitKernelLaunch(OrvaneCEmitter &emitter,
                                        velkir::KernelLaunchOp launch) {
  if (failed(launch.checkConstantBlockCount()) ||
      failed(checkLaunchSettings(launch)))
    return failure();
  std::string blocks = emitter.getSsaName(launch.getBlockNum());
  StringRef callee = launch.getCallee();

  // 1. Argument texts; tensor views get their structures first.
  SmallVector<std::string> argumentTexts;
  for (auto [position, argument] : llvm::enumerate(launch.getArgs())) {
    auto tensor = dyn_cast<velkir::TensorType>(argument.getType());
    if (tensor && !emitter.valueNames.contains(argument) &&
        failed(emitLaunchTensorView(emitter, launch, position, argument,
                                    tensor)))
      return failure();
    std::string name = lookupName(emitter, argument);
    if (name.empty()) {
      launch.emitError() << "host kernel launch argument #" << position
                         << " has no emitted C value";
      return failure();
    }
    if (isa<velkir::DataStructRefType>(argument.getType()))
      name += ".ptr";
    argumentTexts.push_back(std::move(name));
  }

  // 2. The kernel kinds the profiling callback receives.
  auto kind = emitter.KernelKindTable.find(callee.str());
  if (kind == emitter.KernelKindTable.end()) {
    launch.emitError(
        "profiling requires an emitted kernel kind for the launch callee");
    return failure();
  }

  // 3. Profiling metadata.
  std::string profileName = callee.str();
  std::string profileOpType = callee.str();
  ArrayRef<int64_t> indices, roles;
  if (auto profile = launch->getAttrOfType<DictionaryAttr>(attr::kProfile)) {
    auto name = profile.getAs<StringAttr>("name");
    auto opType = profile.getAs<StringAttr>("op_type");
    auto indexList = profile.getAs<DenseI64ArrayAttr>("indices");
    auto roleList = profile.getAs<DenseI64ArrayAttr>("roles");
    if (!name || !opType || !indexList || !roleList ||
        indexList.size() != roleList.size()) {
      launch.emitError("malformed tolvern profiling launch metadata");
      return failure();
    }
    auto isBadName = [](StringRef text) {
      return text.empty() || text.contains('\0');
    };
    if (isBadName(name.getValue()) || isBadName(opType.getValue())) {
      launch.emitError("profiling names must be nonempty and contain no NUL");
      return failure();
    }
    profileName = name.getValue().str();
    profileOpType = opType.getValue().str();
    indices = indexList.asArrayRef();
    roles = roleList.asArrayRef();
  }

  // The launch configuration takes the block count in 32 unsigned bits; a
  // count from run time outside them ends the stub before anything runs.
  // A constant one was checked above.
  if (!launch.getConstantBlockCount())
    emitter.indent() << "if (" << blocks << " < 0 || " << blocks << " > "
                     << velkir::KernelLaunchOp::kMaxBlockCount
                     << "LL) return " << kBlockCountStatus << ";\n";

  // 4. Begin block.
  emitter.indent() << "if (__tolverndsl_profile) {\n";
  ++emitter.indentLevel;
  if (!indices.empty()) {
    emitter.indent() << "const ProfilingTensorV1 tensors[] = {\n";
    ++emitter.indentLevel;
    for (auto [index, role] : llvm::zip(indices, roles)) {
      if (index < 0 || static_cast<uint64_t>(index) >= argumentTexts.size() ||
          (role != 0 && role != 1)) {
        launch.emitError("invalid profiling tensor argument index or role");
        return failure();
      }
      auto tensor =
          dyn_cast<velkir::TensorType>(launch.getArgs()[index].getType());
      if (!tensor) {
        launch.emitError("profiling tensor argument must be a Tensor");
        return failure();
      }
      velkir::LeafVector shape;
      velkir::collectShapeLeaves(tensor.getLogicalLayout().getShape(), shape);
      emitter.indent() << "{" << role << ", "
                       << getProfilingDataType(tensor.getPointer().getDtype())
                       << "U, " << getProfilingFormat(tensor.getLayoutMapKind())
                       << "U, " << shape.size() << ", "
                       << argumentTexts[index] << ".shape},\n";
    }
    --emitter.indentLevel;
    emitter.indent() << "};\n";
  }
  emitter.indent() << "int32_t status = __tolverndsl_profile->begin("
                      "__tolverndsl_profile->context, \""
                   << escapeCString(profileName) << "\", \""
                   << escapeCString(profileOpType) << "\", " << blocks << ", "
                   << kind->second.first << "U, " << kind->second.second
                   << "U, __tolverndsl_stream, "
                   << (indices.empty() ? "nullptr" : "tensors") << ", "
                   << indices.size() << ");\n";
  emitter.indent() << "if (status) return status;\n";
  --emitter.indentLevel;
  emitter.indent() << "}\n";

  // 5. The launch.
  emitter.indent() << callee;
  if (launch.getSimtKernel())
    emitter.os << "<<<dim3(" << formatDim3Attribute(launch, attr::kBlockShape,
                                                    blocks)
               << "), dim3("
               << formatDim3Attribute(launch, attr::kThreadShape,
                                      std::to_string(launch.getThreadDimAttr().getInt()))
               << "), ";
  else
    emitter.os << "<<<" << blocks << ", ";
  emitter.os << launch.getDynUbBufAttr().getInt() << ", __tolverndsl_stream>>>(";
  llvm::interleave(argumentTexts, emitter.os, ", ");
  emitter.os << ");\n";

  // 6. End block.
  emitter.indent() << "if (__tolverndsl_profile) {\n";
  emitter.indent() << "    int32_t status = "
                      "__tolverndsl_profile->end(__tolverndsl_profile->context);"
                      "\n";
  emitter.indent() << "    if (status) return status;\n";
  emitter.indent() << "}\n";
  return success();
}
