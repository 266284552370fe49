//===- OrvScalarDialect.cpp - the orvscalar dialect -----------------------===//

#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvscalar/OrvScalarTypes.h"

#include "dialect/common/BytecodeEncoding.h"

using namespace mlir;
using namespace mlir::orvscalar;

#include "dialect/orvscalar/OrvScalarDialect.cpp.inc"

namespace {

/// The scalar pointer in bytecode: a type code, the memory location and the
/// element type as a reference to that type's own entry (text would repeat
/// the element type's whole text in every pointer type holding it). Codes
/// are never reused; another encoding takes another version.
enum class TypeCode : uint64_t { scalarPtr = 1 };
constexpr uint64_t kEncodingVersion = 1;

struct OrvScalarBytecodeInterface : public BytecodeDialectInterface {
  explicit OrvScalarBytecodeInterface(Dialect *dialect)
      : BytecodeDialectInterface(dialect) {}

  void writeVersion(DialectBytecodeWriter &writer) const override {
    writer.writeVarInt(kEncodingVersion);
  }
  std::unique_ptr<DialectVersion>
  readVersion(DialectBytecodeReader &reader) const override {
    return tolvern::readEncodingVersion(reader, "orvscalar", kEncodingVersion);
  }

  LogicalResult writeType(Type type,
                          DialectBytecodeWriter &writer) const override {
    if (!tolvern::carriesEncodingVersion(writer))
      return failure();
    auto pointer = dyn_cast<ScalarPtrType>(type);
    // Only unchecked `get` makes one without an element type or with a
    // memory location that is no case.
    if (!pointer || !pointer.getDtype() ||
        !tolvern::isEnumCase(pointer.getMemloc(), orvenum::symbolizeMemLoc))
      return failure();
    writer.writeVarInt(static_cast<uint64_t>(TypeCode::scalarPtr));
    tolvern::writeEnum(writer, pointer.getMemloc());
    writer.writeType(pointer.getDtype());
    return success();
  }

  Type readType(DialectBytecodeReader &reader) const override {
    tolvern::BytecodeReadDepthScope depth;
    if (failed(depth.check(reader, "orvscalar")) ||
        failed(tolvern::checkEncodingVersion(reader, "orvscalar")))
      return {};
    uint64_t code = 0;
    if (failed(reader.readVarInt(code)))
      return {};
    if (code != static_cast<uint64_t>(TypeCode::scalarPtr)) {
      reader.emitError() << "unknown orvscalar type code " << code;
      return {};
    }
    FailureOr<orvenum::MemLoc> memloc = tolvern::readEnum<orvenum::MemLoc>(
        reader, orvenum::symbolizeMemLoc, "memory location",
        "an orvscalar type");
    Type dtype;
    if (failed(memloc) || failed(reader.readType(dtype)))
      return {};
    return ScalarPtrType::get(reader.getContext(), dtype, *memloc);
  }
};

} // namespace

void OrvScalarDialect::initialize() {
  registerTypes();
  registerOperations();
  addInterfaces<OrvScalarBytecodeInterface>();
}
