//===- OrvVecDialect.cpp - the orvvec dialect -----------------------------===//

#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"

#include "dialect/common/BytecodeEncoding.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::orvvec;

#include "dialect/orvvec/OrvVecDialect.cpp.inc"

namespace {

/// The registers in bytecode: a type code, then for a data register its
/// element type as a reference to that type's own entry (text would repeat
/// the element type's whole text in every register type holding it). Codes
/// are never reused; another encoding takes another version.
enum class TypeCode : uint64_t {
  vreg = 1,
  mask = 2,
  uloadReg = 3,
  ustoreReg = 4,
  addrReg = 5,
};
constexpr uint64_t kEncodingVersion = 1;

struct OrvVecBytecodeInterface : public BytecodeDialectInterface {
  explicit OrvVecBytecodeInterface(Dialect *dialect)
      : BytecodeDialectInterface(dialect) {}

  void writeVersion(DialectBytecodeWriter &writer) const override {
    writer.writeVarInt(kEncodingVersion);
  }
  std::unique_ptr<DialectVersion>
  readVersion(DialectBytecodeReader &reader) const override {
    return tolvern::readEncodingVersion(reader, "orvvec", kEncodingVersion);
  }

  LogicalResult writeType(Type type,
                          DialectBytecodeWriter &writer) const override {
    if (!tolvern::carriesEncodingVersion(writer))
      return failure();
    auto code = [&](TypeCode c) {
      writer.writeVarInt(static_cast<uint64_t>(c));
      return success();
    };
    return llvm::TypeSwitch<Type, LogicalResult>(type)
        .Case([&](VRegType t) {
          // Only unchecked `get` makes one without an element type.
          if (!t.getElementType())
            return failure();
          (void)code(TypeCode::vreg);
          writer.writeType(t.getElementType());
          return success();
        })
        .Case([&](MaskType) { return code(TypeCode::mask); })
        .Case([&](ULoadRegType) { return code(TypeCode::uloadReg); })
        .Case([&](UStoreRegType) { return code(TypeCode::ustoreReg); })
        .Case([&](AddrRegType) { return code(TypeCode::addrReg); })
        .Default([](Type) { return failure(); });
  }

  Type readType(DialectBytecodeReader &reader) const override {
    tolvern::BytecodeReadDepthScope depth;
    if (failed(depth.check(reader, "orvvec")) ||
        failed(tolvern::checkEncodingVersion(reader, "orvvec")))
      return {};
    uint64_t code = 0;
    if (failed(reader.readVarInt(code)))
      return {};
    MLIRContext *ctx = reader.getContext();
    switch (static_cast<TypeCode>(code)) {
    case TypeCode::vreg: {
      Type element;
      if (failed(reader.readType(element)))
        return {};
      return VRegType::get(ctx, element);
    }
    case TypeCode::mask:
      return MaskType::get(ctx);
    case TypeCode::uloadReg:
      return ULoadRegType::get(ctx);
    case TypeCode::ustoreReg:
      return UStoreRegType::get(ctx);
    case TypeCode::addrReg:
      return AddrRegType::get(ctx);
    }
    reader.emitError() << "unknown orvvec type code " << code;
    return {};
  }
};

} // namespace

void OrvVecDialect::initialize() {
  registerTypes();
  registerOperations();
  addInterfaces<OrvVecBytecodeInterface>();
}
