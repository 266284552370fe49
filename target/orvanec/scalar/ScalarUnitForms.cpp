//===- ScalarUnitForms.cpp - scalar-unit, memory and storage forms -------===//
//
// The forms the dispatcher writes itself for the scalar unit (core queries,
// bit operations, conversion, cache maintenance, pointer binding, GM scalar
// access, atomics, waits and the communication channel), the pointer and
// address aliases, the scalar storage cast, fixed-length arrays, `memref`
// allocation, load and store in device code, and the SSBUF scalar access of
// both cores. Each form writes complete lines at the current indentation and
// binds its result itself; the name is bound before the form's own checks.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvscalar/OrvScalarTypes.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/TypeSwitch.h"
#include "llvm/Support/Format.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
namespace space = orvenum::memref_space;

/// The name of operand `index` (0-based), "<?>" when it is missing.
std::string operandName(OrvaneCEmitter &emitter, Operation *op,
                        unsigned index) {
  // The index is compared with the operand count before getOperand runs, since reading past the
  // operand list is invalid. A null Value is looked up instead, so a malformed op still yields a
  // printable line.
  return emitter.getSsaName(index < op->getNumOperands() ? op->getOperand(index)
                                                         : Value());
}

/// "<ind><ctype> <r> = <expr>;" of the core queries, by class.
std::optional<std::pair<StringRef, StringRef>> getCoreQuery(Operation *op) {
  using Query = std::pair<StringRef, StringRef>;
  // Each case picks its op class through the lambda's parameter type and returns the C type first,
  // then the complete expression. No operand is read here. The nullopt default lets
  // emitScalarUnitForm go on to its next group.
  return llvm::TypeSwitch<Operation *, std::optional<Query>>(op)
      .Case([](orvscalar::GetBlockIdxOp) {
        return Query{"int64_t", "static_cast<int64_t>(block_idx)"};
      })
      .Case([](orvscalar::GetBlockNumOp) {
        return Query{"int64_t", "static_cast<int64_t>(block_num)"};
      })
      .Case([](orvscalar::GetSubBlockDimOp) {
        return Query{"int64_t", "orv_get_sub_block_num()"};
      })
      .Case([](orvscalar::GetSubBlockIdOp) {
        return Query{"int64_t", "orv_get_sub_block_id()"};
      })
      .Case([](orvscalar::GetCoreIdOp) {
        return Query{"int64_t", "orv_get_core_id()"};
      })
      .Case([](orvscalar::GetSystemCycleOp) {
        return Query{"int64_t", "orv_get_system_cycle()"};
      })
      .Case([](orvscalar::GetStatusOp) {
        return Query{"int64_t", "orv_get_status()"};
      })
      .Case([](orvscalar::GetVfLenOp) {
        return Query{"int64_t", "orv_get_vf_len()"};
      })
      .Case([](orvscalar::GetSqueezeStatusOp) {
        return Query{"int64_t",
                     "tolverndsl_92::tolverndsl_get_squeeze_status()"};
      })
      .Case([](orvscalar::IsAicOp) {
        return Query{"bool", "tolverndsl_92::tolverndsl_is_aic()"};
      })
      .Case([](orvscalar::IsAivOp) {
        return Query{"bool", "tolverndsl_92::tolverndsl_is_aiv()"};
      })
      .Default([](Operation *) { return std::nullopt; });
}

/// The bit operations: the cast of each operand, by class.
std::optional<std::pair<StringRef, ArrayRef<StringRef>>>
getBitOperation(Operation *op) {
  // These tables need static storage: the returned ArrayRef does not own its elements and is read
  // after this function has returned. The length of a table is also the number of arguments the
  // call gets.
  static constexpr StringRef unsignedOperand[] = {"uint64_t"};
  static constexpr StringRef signedOperand[] = {"int64_t"};
  // Two entries make a two-argument call: the first operand is cast to uint64_t and the second to
  // int64_t.
  static constexpr StringRef nthBit[] = {"uint64_t", "int64_t"};
  using BitForm = std::pair<StringRef, ArrayRef<StringRef>>;
  if (isa<orvscalar::PopcOp, orvscalar::ClzOp, orvscalar::ZeroBitsCntOp,
          orvscalar::FfsOp, orvscalar::FfzOp>(op))
    return BitForm{"int64_t", unsignedOperand};
  if (isa<orvscalar::SflbitsOp>(op))
    return BitForm{"int64_t", signedOperand};
  if (isa<orvscalar::SetNthbitOp, orvscalar::ClearNthbitOp>(op))
    return BitForm{"uint64_t", nthBit};
  return std::nullopt;
}

/// The comparison text of `orvscalar.try_wait`.
StringRef getComparisonText(orvenum::CmpOp cmp) {
  // The table is indexed by the numeric value of the enumerator, so its order has to follow the
  // order of CmpOp. Value 3 gives ">", and a value of 6 or more falls back to "==".
  static constexpr StringRef texts[] = {"==", "!=", ">=", ">", "<=", "<"};
  auto index = static_cast<unsigned>(cmp);
  return index < std::size(texts) ? texts[index] : StringRef("==");
}

/// Writes the values of an `init_values` attribute separated by ", ", each
/// as the constant printers write it: floats with their exact bits, the
/// most negative i64 as an expression, an i1 as `true` or `false`.
void writeInitializerValues(Attribute values, llvm::raw_ostream &os) {
  // The builder serves just to obtain the f32 and f64 types, because the dense float arrays hand
  // over plain C++ values while the constant printer wants a type.
  Builder builder(values.getContext());
  // The lambda is generic over float and double. APFloat takes its semantics from the C++ type of
  // the value, so the MLIR type passed along must have the same width.
  auto writeFloats = [&](auto range, Type type) {
    llvm::interleaveComma(range, os, [&](const auto &value) {
      os << getFloatConstantText(APFloat(value), type);
    });
  };
  if (auto array = dyn_cast<DenseI32ArrayAttr>(values)) {
    // Plain decimal is enough for 32 bits: even in -2147483648 the digits form a literal of a
    // wider type, which is then negated. The 64-bit minimum has no such wider type, hence the
    // printer in the next branch.
    llvm::interleaveComma(array.asArrayRef(), os);
  } else if (auto array = dyn_cast<DenseI64ArrayAttr>(values)) {
    llvm::interleaveComma(array.asArrayRef(), os, [&](int64_t value) {
      os << getIntegerConstantText(value);
    });
  } else if (auto array = dyn_cast<DenseF32ArrayAttr>(values)) {
    writeFloats(array.asArrayRef(), builder.getF32Type());
  } else if (auto array = dyn_cast<DenseF64ArrayAttr>(values)) {
    writeFloats(array.asArrayRef(), builder.getF64Type());
  } else if (auto elements = dyn_cast<DenseIntElementsAttr>(values)) {
    Type type = elements.getElementType();
    llvm::interleaveComma(
        elements.getValues<APInt>(), os, [&](const APInt &value) {
          // The i1 test has to come first, because sign extension would turn a set bit into -1.
          // The signedness of the type then decides the rest: the byte 0xFF prints as 255u for ui8
          // but as -1 for signless i8. A zero-width value has no sign bit to extend and prints as
          // 0.
          if (type.isInteger(1))
            os << (value.isZero() ? "false" : "true");
          else if (type.isUnsignedInteger())
            os << value.zextOrTrunc(64).getZExtValue() << "u";
          else
            os << getIntegerConstantText(
                value.getBitWidth() == 0 ? 0
                                         : value.sextOrTrunc(64).getSExtValue());
        });
  } else if (auto elements = dyn_cast<DenseFPElementsAttr>(values)) {
    Type type = elements.getElementType();
    llvm::interleaveComma(elements.getValues<APFloat>(), os,
                          [&](const APFloat &value) {
                            os << getFloatConstantText(value, type);
                          });
  }
}
} // namespace

// Tells whether an alloc in device code gets no array declaration. Either attribute is enough,
// whatever its value; otherwise the element type decides. emitScalarUnitForm treats a skipped
// alloc as handled, writing no text and binding no name for it.
bool mlir::orvanec::skipsDeviceAllocDeclaration(memref::AllocOp alloc) {
  if (alloc->getAttr(velkir::attr::kArgIndex) ||
      alloc->getAttr(velkir::attr::kByteOffset))
    return true;
  // A memref<4xi64> is declared, while memref<4xf32> and memref<4xi32> are skipped. The index type
  // is not an IntegerType, so it is skipped as well. Signedness plays no part.
  auto integer = dyn_cast<IntegerType>(alloc.getType().getElementType());
  return !integer || integer.getWidth() != 64;
}

// Declares a variable for a local buffer at an address given as C++ text. The memory space of the
// type decides the kind of variable: an integer for L0A, L0B and bias, a qualified pointer for the
// others. Code that uses the name must expect the matching kind.
void OrvaneCEmitter::emitLocalPointerBinding(MemRefType type, StringRef name,
                                             StringRef address) {
  // A type without a space number is treated as space 0.
  int64_t memorySpace = orvenum::getMemRefSpaceNumber(type).value_or(0);
  if (memorySpace == space::kL0AMx || memorySpace == space::kL0BMx ||
      memorySpace == space::kBias) {
    // The cast closes before the division is appended, so the division applies to the whole
    // address expression. With address 64 an L0A or L0B binding holds 4, while a bias binding
    // keeps 64.
    indent() << "uint64_t " << name << " = static_cast<uint64_t>(" << address
             << ")";
    if (memorySpace != space::kBias)
      os << " / 16";
    os << ";\n";
    return;
  }
  // The concatenation builds a Twine that refers to temporaries, so it is turned into a
  // std::string within the same statement. Keeping the Twine itself would leave dangling
  // references.
  std::string pointee =
      (getOrvAddressSpaceQualifier(static_cast<uint32_t>(memorySpace)) + " " +
       getOrvScalarTypeName(type.getElementType()))
          .str();
  // The address is an integer expression, so it passes through uint64_t and uintptr_t before it
  // becomes a pointer.
  indent() << pointee << "* " << name << " = (" << pointee
           << "*)(uintptr_t)(uint64_t)(" << address << ");\n";
}

// Builds the bracketed index for a memref load or store, flattening several dimensions in
// row-major order. It writes nothing to the output. When it returns nullopt the error has already
// been reported, so the caller just has to fail.
std::optional<std::string>
OrvaneCEmitter::getMemRefSubscript(Operation *op, Value memref,
                                   ValueRange indices) {
  auto type = dyn_cast<MemRefType>(memref.getType());
  // A rank-0 memref holds a single element, and its declaration has length 1, so index 0 is the
  // right one.
  if (!type || type.getRank() == 0)
    return std::string("[0]");
  // With one dimension no extent enters the index, so a dynamic size is accepted here. A missing
  // index is looked up as a null Value.
  if (type.getRank() == 1)
    return "[" + getSsaName(indices.empty() ? Value() : indices.front()) + "]";
  ArrayRef<int64_t> shape = type.getShape();
  // The leading extent is left out of the test because no stride depends on it: memref<?x4xi64>
  // can be indexed, memref<4x?xi64> cannot.
  if (llvm::any_of(shape.drop_front(), ShapedType::isDynamic)) {
    op->emitError("device memref with a dynamic extent cannot be declared in "
                  "OrvaneC");
    return std::nullopt;
  }
  std::string text = "[";
  for (int64_t dim = 0, rank = type.getRank(); dim < rank; ++dim) {
    Value index = dim < static_cast<int64_t>(indices.size()) ? indices[dim]
                                                             : Value();
    // The parentheses keep an index whose text is itself an expression together as one factor of
    // the product.
    text += "(" + getSsaName(index) + ")";
    // The stride is the product of the extents after this dimension. For shape 2x3x4 and indices
    // i, j, k the strides are 12, 4 and 1, and the text becomes [(i) * 12 + (j) * 4 + (k)]. The
    // last stride is not printed.
    int64_t stride = 1;
    for (int64_t extent : shape.drop_front(dim + 1))
      stride *= extent;
    if (dim + 1 < rank)
      text += " * " + std::to_string(stride) + " + ";
  }
  return text + "]";
}

// Tries the forms in order and writes the first one that matches. True means the op is handled,
// which includes ops that produce no text; false means that an error has been reported on the op.
// A result name may already be bound when false is returned.
bool OrvaneCEmitter::emitScalarUnitForm(Operation *op) {
  // 1. Core queries.
  if (auto query = getCoreQuery(op)) {
    // The declaration uses the string that bindValueName returns, not the hint passed to it, so
    // that later uses of the value find the same name.
    std::string result = bindValueName(op->getResult(0), "s");
    indent() << query->first << " " << result << " = " << query->second
             << ";\n";
    return true;
  }

  // 2. Bit operations.
  if (auto bitForm = getBitOperation(op)) {
    // The op name without its dialect prefix serves both as the name hint and as the tail of the
    // called function. Renaming such an op therefore changes the function that the generated code
    // calls.
    StringRef shortName = op->getName().stripDialect();
    std::string result = bindValueName(op->getResult(0), shortName);
    indent() << bitForm->first << " " << result << " = orv_" << shortName
             << "(";
    // The loop runs over the casts and not over the operands, so the argument count is fixed by
    // the table. A two-entry form reads orv_<name>((uint64_t)a, (int64_t)b).
    for (auto [index, cast] : llvm::enumerate(bitForm->second)) {
      if (index)
        os << ", ";
      os << "(" << cast << ")" << operandName(*this, op, index);
    }
    os << ");\n";
    return true;
  }

  // 3. Float to int32.
  if (auto convert = dyn_cast<orvscalar::Float2Int32Op>(op)) {
    std::string result = bindValueName(convert.getResult(), "float2int32");
    // Indexed by the numeric value of the rounding mode, so the order must follow that enum.
    // Values 0 to 3 have a function; a larger one is reported before any text is written.
    static constexpr StringRef functions[] = {
        "orv_float2int32_rn", "orv_float2int32_rna", "orv_float2int32_rd",
        "orv_float2int32_ru"};
    auto rounding = static_cast<unsigned>(convert.getRounding());
    if (rounding >= std::size(functions)) {
      convert.emitOpError("unsupported scalar float2int32 rounding");
      return false;
    }
    indent() << "int32_t " << result << " = " << functions[rounding] << "("
             << getSsaName(convert.getValue()) << ");\n";
    return true;
  }

  // 4. Cache maintenance.
  if (isa<orvscalar::DcciSingleOp>(op)) {
    // The braces give dcci_ptr a scope of its own. Its name is fixed, so two such ops in one block
    // would otherwise declare the same variable twice.
    indent() << "{\n";
    ++indentLevel;
    // The sum is formed before the cast, so if the first operand is a pointer, the second counts
    // in elements of that pointer's type and not in bytes.
    indent() << "volatile __gm__ uint8_t* dcci_ptr = (volatile __gm__ "
                "uint8_t*)("
             << operandName(*this, op, 0) << " + " << operandName(*this, op, 1)
             << ");\n";
    indent() << "orv_dcci_single((__gm__ void*)dcci_ptr);\n";
    --indentLevel;
    indent() << "}\n";
    return true;
  }
  if (isa<orvscalar::DcciEntireOutOp>(op)) {
    indent() << "orv_dcci_entire_out();\n";
    return true;
  }
  if (isa<orvscalar::DcciEntireAtomicOp>(op)) {
    indent() << "orv_dcci_entire_atomic();\n";
    return true;
  }
  if (isa<orvscalar::DciOp>(op)) {
    // This op expands to two statements, and the barrier has to stay ahead of the orv_dci call.
    indent() << "orv_sync_data_barrier(mem_dsb_t::DSB_ALL);\n";
    indent() << "orv_dci();\n";
    return true;
  }

  // 5. Pointer binding and views.
  if (auto bind = dyn_cast<orvscalar::BindGmPtrOp>(op)) {
    std::string result = bindValueName(bind.getResult(), "root");
    std::string element =
        getOrvScalarTypeName(bind.getResult().getType().getElementType())
            .str();
    indent() << "__gm__ " << element << "* " << result << " = (__gm__ "
             << element << "*)(uintptr_t)(uint64_t)("
             << operandName(*this, op, 0) << ");\n";
    return true;
  }
  if (auto bind = dyn_cast<orvscalar::BindLocalPtrOp>(op)) {
    std::string result = bindValueName(bind.getResult(), "selected_root");
    // The result type is handed over whole, because its memory space decides whether the name
    // becomes a pointer or an integer.
    emitLocalPointerBinding(bind.getResult().getType(), result,
                            operandName(*this, op, 0));
    return true;
  }
  if (auto view = dyn_cast<orvscalar::BitcastMemRefOp>(op)) {
    std::string result = bindValueName(view.getResult(), "view_root");
    MemRefType type = view.getResult().getType();
    // Source and result qualifiers are worked out separately, each from its own memref type, with
    // space 0 when the type carries no number.
    auto qualifierOf = [](Type memref) {
      return getOrvAddressSpaceQualifier(static_cast<uint32_t>(
          orvenum::getMemRefSpaceNumber(cast<MemRefType>(memref))
              .value_or(0)));
    };
    std::string pointee = (qualifierOf(type) + " " +
                           getOrvScalarTypeName(type.getElementType()))
                              .str();
    // The input is first viewed as uint8_t so that the offset counts bytes, and the sum is then
    // cast to the result's element type. With offset 8 and a four-byte element the view starts two
    // elements in; without the inner cast it would depend on the input's element size.
    indent() << pointee << "* " << result << " = reinterpret_cast<" << pointee
             << "*>(reinterpret_cast<" << qualifierOf(view.getInput().getType())
             << " uint8_t*>(" << getSsaName(view.getInput()) << ") + "
             << view.getByteOffset() << ");\n";
    return true;
  }
  if (auto pointer = dyn_cast<orvscalar::ScalarPtrOp>(op)) {
    std::string result = bindValueName(pointer.getResult(), "ptr");
    auto type = cast<orvscalar::ScalarPtrType>(pointer.getResult().getType());
    // The location of the scalar pointer goes through the same qualifier function as memref space
    // numbers, so the two numberings have to agree.
    std::string pointee =
        (getOrvAddressSpaceQualifier(static_cast<uint32_t>(type.getMemloc())) +
         " " + getCTypeName(type.getDtype(), op))
            .str();
    // The address is taken from an indexed element, so the index counts in elements of the
    // buffer's type even when the pointer's own type differs.
    indent() << pointee << "* " << result << " = (" << pointee << "*)(&"
             << getSsaName(pointer.getBuffer()) << "["
             << getSsaName(pointer.getIndex()) << "]);\n";
    return true;
  }

  // 6. Aliases without text.
  if (auto extract = dyn_cast<velkir::ExtractPointerOp>(op)) {
    Value source = extract.getSource();
    std::string alias;
    // Looks back through the view to the pointer it was made from, and uses that pointer's first
    // operand as the name. A block argument has no defining op, so the lookups then give null and
    // the source's own name is used below.
    auto view = source.getDefiningOp<velkir::MakeMemRefOp>();
    auto pointer = view && view->getNumOperands()
                       ? view->getOperand(0).getDefiningOp<velkir::MakePointerOp>()
                       : velkir::MakePointerOp();
    if (pointer && pointer->getNumOperands()) {
      alias = getSsaName(pointer->getOperand(0));
    } else {
      alias = getSsaName(source);
      // The suffix is cut from the fallback name, so "x_arg" becomes "x". The length test keeps a
      // name that is just "_arg" from becoming empty.
      if (alias.size() > 4 && StringRef(alias).ends_with("_arg"))
        alias.resize(alias.size() - 4);
    }
    // The name map is written directly because no variable is declared: the result shares the name
    // of an existing value.
    valueNames[extract.getResult()] = std::move(alias);
    return true;
  }
  if (auto extract = dyn_cast<velkir::ExtractAddressOp>(op)) {
    Value pointer = extract.getPointer();
    // Here the lookup goes back one step, from the pointer to the operand it was made from. If
    // there is none, the pointer's own name is used unchanged, without cutting a suffix.
    auto make = pointer.getDefiningOp<velkir::MakePointerOp>();
    valueNames[extract.getResult()] = getSsaName(
        make && make->getNumOperands() ? make->getOperand(0) : pointer);
    return true;
  }

  // 7. Scalar storage cast.
  if (isa<velkir::ScalarStorageCastOp>(op)) {
    std::string result = bindValueName(op->getResult(0), "scalar");
    std::string type = getCTypeName(op->getResult(0).getType(), op);
    indent() << type << " " << result << " = (" << type << ")"
             << operandName(*this, op, 0) << ";\n";
    return true;
  }

  // 8. GM scalar access.
  if (auto load = dyn_cast<orvscalar::LoadDevOp>(op)) {
    std::string result = bindValueName(load.getResult(), "load_dev");
    Type type = load.getResult().getType();
    // Signless i64 is loaded through a uint64_t pointer and cast back to int64_t. The types si64
    // and ui64 do not match this test and take the general path below.
    if (type.isSignlessInteger(64)) {
      indent() << "int64_t " << result
               << " = (int64_t)tolverndsl_92::tolverndsl_load_dev((__gm__ "
                  "uint64_t*)("
               << getSsaName(load.getPtr()) << "));\n";
      return true;
    }
    // The helper library loads 8- to 64-bit integers only: any other type
    // would name an overload that does not exist.
    auto integer = dyn_cast<IntegerType>(type);
    // Besides floats this rejects index, which is not an IntegerType, and odd widths such as i1 or
    // i128. Nothing has been written at this point, though the result name is already bound.
    if (!integer || !llvm::is_contained({8u, 16u, 32u, 64u}, integer.getWidth())) {
      op->emitOpError() << "OrvaneC translation has no device-coherent load of "
                        << type;
      return false;
    }
    indent() << getCTypeName(type, op) << " " << result
             << " = tolverndsl_92::tolverndsl_load_dev("
             << getSsaName(load.getPtr()) << ");\n";
    return true;
  }
  if (isa<orvscalar::StoreDevOp>(op)) {
    indent() << "orv_store_dev(" << operandName(*this, op, 0) << ", "
             << operandName(*this, op, 1) << ");\n";
    return true;
  }
  if (isa<orvscalar::DebugStoreScalarOp>(op)) {
    // The value's type selects the pointee, so the width of the store follows the value and not
    // the address operand.
    Type valueType = op->getNumOperands() > 2 ? op->getOperand(2).getType()
                                              : Type();
    // The two address operands are added before the cast, so an offset from a typed pointer counts
    // in that pointer's elements.
    indent() << "*reinterpret_cast<__gm__ " << getCTypeName(valueType, op)
             << "*>(" << operandName(*this, op, 0) << " + "
             << operandName(*this, op, 1)
             << ") = " << operandName(*this, op, 2) << ";\n";
    return true;
  }
  if (isa<orvscalar::MemRefStoreOp>(op)) {
    // The operands are buffer, index, value. The SSBUF and array stores further down take the
    // value first.
    indent() << operandName(*this, op, 0) << "[" << operandName(*this, op, 1)
             << "] = " << operandName(*this, op, 2) << ";\n";
    return true;
  }

  // 9. Atomics.
  if (isa<orvscalar::AtomicAddOp, orvscalar::AtomicSubOp,
          orvscalar::AtomicExchOp, orvscalar::AtomicMaxOp,
          orvscalar::AtomicMinOp, orvscalar::AtomicAndOp,
          orvscalar::AtomicOrOp, orvscalar::AtomicXorOp,
          orvscalar::AtomicIncOp, orvscalar::AtomicDecOp,
          orvscalar::AtomicCasOp>(op)) {
    // The op name without its dialect completes the function name, so one branch serves the whole
    // family. Each call prints two operands, and compare-and-swap adds a third.
    StringRef shortName = op->getName().stripDialect();
    std::string result = bindValueName(op->getResult(0), shortName);
    indent() << getCTypeName(op->getResult(0).getType(), op) << " " << result
             << " = __orv_aicore::orv_" << shortName << "("
             << operandName(*this, op, 0) << ", " << operandName(*this, op, 1);
    if (isa<orvscalar::AtomicCasOp>(op))
      os << ", " << operandName(*this, op, 2);
    os << ");\n";
    return true;
  }

  // 10. Try-wait.
  if (auto wait = dyn_cast<orvscalar::TryWaitOp>(op)) {
    std::string result = bindValueName(wait.getResult(), "try_wait");
    // A variable is already in scope inside its own initializer. A name equal to the buffer's or
    // the index's would make the pointer's initializer read itself, so a fresh one is requested.
    std::string pointer = freshName("wait_ptr");
    std::string type = getCTypeName(wait.getValue().getType(), op);
    // The result is declared ahead of the braces because later statements read it after the block
    // has closed. Just the helper pointer stays inside.
    indent() << "bool " << result << ";\n";
    indent() << "{\n";
    ++indentLevel;
    indent() << "__gm__ " << type << "* " << pointer << " = (__gm__ " << type
             << "*)(" << getSsaName(wait.getBuffer()) << " + "
             << getSsaName(wait.getIndex()) << ");\n";
    // The value is loaded and compared once, with no loop, so the result tells whether the
    // condition held at that moment.
    indent() << result << " = (orv_load_dev(" << pointer << ") "
             << getComparisonText(wait.getCmp()) << " "
             << getSsaName(wait.getValue()) << ");\n";
    --indentLevel;
    indent() << "}\n";
    return true;
  }

  // 11. Communication channel.
  if (isa<orvscalar::XcommInitOp>(op)) {
    // The result names a C++ object and not a pointer. The transfer and drain forms call its
    // methods through this name with a dot, so they have to be written where the declaration is
    // still in scope.
    std::string result = bindValueName(op->getResult(0), "xcomm");
    indent() << "OrvaneC::Xcomm<OrvaneC::COMM_PROTOCOL_UBC_CTP> " << result
             << ";\n";
    indent() << result << ".Init(" << operandName(*this, op, 0) << ", "
             << operandName(*this, op, 1) << ");\n";
    return true;
  }
  if (isa<orvscalar::WriteNbiOp, orvscalar::ReadNbiOp>(op)) {
    // Both transfers share one argument order and differ in the method name alone. Operand 0 is
    // the channel object, 1 the handle, 2 and 3 are cast to GM_ADDR, and 4 is passed as it is.
    indent() << operandName(*this, op, 0)
             << (isa<orvscalar::WriteNbiOp>(op) ? ".WriteNbi(" : ".ReadNbi(")
             << "static_cast<OrvaneC::ChannelHandle>("
             << operandName(*this, op, 1) << "), (GM_ADDR)"
             << operandName(*this, op, 2) << ", (GM_ADDR)"
             << operandName(*this, op, 3) << ", " << operandName(*this, op, 4)
             << ");\n";
    return true;
  }
  if (isa<orvscalar::XcommDrainOp>(op)) {
    indent() << operandName(*this, op, 0)
             << ".Drain(static_cast<OrvaneC::ChannelHandle>("
             << operandName(*this, op, 1) << "));\n";
    return true;
  }

  // 12. memref in device code.
  if (auto alloc = dyn_cast<memref::AllocOp>(op)) {
    // This test precedes the shape check, so a skipped alloc with a dynamic extent raises no error
    // here.
    if (skipsDeviceAllocDeclaration(alloc))
      return true;
    std::string result = bindValueName(alloc.getResult(), "m");
    MemRefType type = alloc.getType();
    if (!type.hasStaticShape()) {
      alloc.emitError("device memref with a dynamic extent cannot be "
                      "declared in OrvaneC");
      return false;
    }
    // The array is declared flat, to match the linear index of getMemRefSubscript. A
    // memref<2x3xi64> becomes [6], and indices (1, 2) reach element 1 * 3 + 2 = 5, the last one.
    indent() << getCTypeName(type.getElementType(), op) << " " << result
             << "[" << type.getNumElements() << "];\n";
    return true;
  }
  if (auto load = dyn_cast<memref::LoadOp>(op)) {
    std::string result = bindValueName(load.getResult(), "ld");
    // The subscript is built before the line is started, so a failure leaves no half-written
    // statement in the output.
    std::optional<std::string> subscript =
        getMemRefSubscript(op, load.getMemRef(), load.getIndices());
    if (!subscript)
      return false;
    indent() << getCTypeName(load.getResult().getType(), op) << " " << result
             << " = " << getSsaName(load.getMemRef()) << *subscript << ";\n";
    return true;
  }
  if (auto store = dyn_cast<memref::StoreOp>(op)) {
    // A store has no result to bind; as with the load, the subscript comes first so that a failure
    // writes nothing.
    std::optional<std::string> subscript =
        getMemRefSubscript(op, store.getMemRef(), store.getIndices());
    if (!subscript)
      return false;
    indent() << getSsaName(store.getMemRef()) << *subscript << " = "
             << getSsaName(store.getValueToStore()) << ";\n";
    return true;
  }

  // 13. SSBUF scalar access.
  if (isa<orvvec::SsbufLoadOp, orvcube::SsbufLoadOp>(op)) {
    // The vector and cube ops have the same operand layout, buffer then index, so one form covers
    // both cores.
    std::string result = bindValueName(op->getResult(0), "ssld");
    indent() << getCTypeName(op->getResult(0).getType(), op) << " " << result
             << " = " << operandName(*this, op, 0) << "["
             << operandName(*this, op, 1) << "];\n";
    return true;
  }
  if (isa<orvvec::SsbufStoreOp, orvcube::SsbufStoreOp>(op)) {
    // Operand 0 is the value, 1 the buffer and 2 the index.
    indent() << operandName(*this, op, 1) << "[" << operandName(*this, op, 2)
             << "] = " << operandName(*this, op, 0) << ";\n";
    return true;
  }

  // 14. Fixed-length arrays.
  if (auto array = dyn_cast<velkir::AllocArrayOp>(op)) {
    // An array with this attribute counts as handled, but gets neither a declaration nor a name
    // here.
    if (array->getAttr(velkir::attr::kIntraBlock))
      return true;
    std::string result = bindValueName(array.getResult(), "m");
    auto type = cast<velkir::ArrayType>(array.getResult().getType());
    indent() << getCTypeName(type.getElementType(), op) << " " << result
             << "[" << type.getLength() << "]";
    // Without initial values the elements start out indeterminate. With a list shorter than the
    // array, C++ sets the remaining elements to zero.
    if (std::optional<Attribute> values = array.getInitValues()) {
      os << " = {";
      writeInitializerValues(*values, os);
      os << "}";
    }
    os << ";\n";
    return true;
  }
  if (isa<velkir::ArrayLoadOp>(op)) {
    std::string result = bindValueName(op->getResult(0), "ld");
    indent() << getCTypeName(op->getResult(0).getType(), op) << " " << result
             << " = " << operandName(*this, op, 0) << "["
             << operandName(*this, op, 1) << "];\n";
    return true;
  }
  if (isa<velkir::ArrayStoreOp>(op)) {
    // As in the SSBUF store, the value is operand 0, followed by the array and the index.
    indent() << operandName(*this, op, 1) << "[" << operandName(*this, op, 2)
             << "] = " << operandName(*this, op, 0) << ";\n";
    return true;
  }

  // Reached when no form above has matched. A new form has to return before this point, or its op
  // ends in this error.
  op->emitError() << "unsupported device op in OrvaneC translation: '"
                  << op->getName() << "'";
  return false;
}
