//===- OrvSimtDialect.cpp - the orvsimt dialect ---------------------------===//

#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvsimt/OrvSimtTypes.h"

#include "dialect/common/BytecodeEncoding.h"

using namespace mlir;
using namespace mlir::orvsimt;

#include "dialect/orvsimt/OrvSimtDialect.cpp.inc"

namespace {

/// The short vector type in bytecode: a type code and its C name, checked
/// when read as when parsed. Codes are never reused; another encoding takes
/// another version.
enum class TypeCode : uint64_t { simtVector = 1 };
constexpr uint64_t kEncodingVersion = 1;

struct OrvSimtBytecodeInterface : public BytecodeDialectInterface {
  explicit OrvSimtBytecodeInterface(Dialect *dialect)
      : BytecodeDialectInterface(dialect) {}

  void writeVersion(DialectBytecodeWriter &writer) const override {
    writer.writeVarInt(kEncodingVersion);
  }
  std::unique_ptr<DialectVersion>
  readVersion(DialectBytecodeReader &reader) const override {
    return tolvern::readEncodingVersion(reader, "orvsimt", kEncodingVersion);
  }

  // Failure here is not an error: the MLIR bytecode writer then stores the type in its textual
  // form. Both early exits come before the first write, so no partial encoding is left behind.
  LogicalResult writeType(Type type,
                          DialectBytecodeWriter &writer) const override {
    if (!tolvern::carriesEncodingVersion(writer))
      return failure();
    auto vector = dyn_cast<SimtVectorType>(type);
    if (!vector)
      return failure();
    // readType reads in this same order, code first and then name; changing either side alone
    // breaks the round trip.
    writer.writeVarInt(static_cast<uint64_t>(TypeCode::simtVector));
    // The writer keeps a reference to an owned string until the bytecode is emitted, so this must
    // be the type's own name and not a temporary.
    writer.writeOwnedString(vector.getName());
    return success();
  }

  // A null type tells the bytecode reader that decoding failed.
  Type readType(DialectBytecodeReader &reader) const override {
    if (failed(tolvern::checkEncodingVersion(reader, "orvsimt")))
      return {};
    uint64_t code = 0;
    if (failed(reader.readVarInt(code)))
      return {};
    if (code != static_cast<uint64_t>(TypeCode::simtVector)) {
      reader.emitError() << "unknown orvsimt type code " << code;
      return {};
    }
    StringRef name;
    if (failed(reader.readString(name)))
      return {};
    // The name comes from the input, so it goes through the name check; a rejected name is
    // reported at the reader's position and gives a null type.
    return SimtVectorType::getChecked([&] { return reader.emitError(); },
                                      reader.getContext(), name);
  }
};

} // namespace

void OrvSimtDialect::initialize() {
  registerTypes();
  registerOperations();
  // writeType and readType are reached only through this registration.
  addInterfaces<OrvSimtBytecodeInterface>();
}
