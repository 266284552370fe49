//===- BytecodeTest.cpp - bytecode encodings of the dialects' types -------===//
//
// Drives the dialects' bytecode interfaces directly: a recording writer keeps
// what a type writes, and a scripted reader serves it back (or a malformed
// variant of it), so every prefix and every broken value is reachable. A
// type reference in a script is a type already read, as MLIR's reader hands
// out an entry read before; `reenter` stands for an entry read just now,
// which re-enters an interface.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvscalar/OrvScalarTypes.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// One value of an encoding.
struct Item {
  // The kind decides which field below holds the payload: varInt and flag use u, signedVarInt uses
  // s, string uses str, type uses ty and reenter uses via. The recording writer never produces
  // reenter; only hand-written scripts contain it.
  enum Kind { varInt, signedVarInt, flag, string, type, reenter };
  Kind kind = varInt;
  uint64_t u = 0;
  int64_t s = 0;
  std::string str;
  Type ty;
  const BytecodeDialectInterface *via = nullptr;
};

// The payload fields keep their defaults, and the helpers below fill in the one that belongs to
// the kind.
Item make(Item::Kind kind) {
  Item item;
  item.kind = kind;
  return item;
}
Item u(uint64_t v) {
  Item item = make(Item::varInt);
  item.u = v;
  return item;
}
Item s(int64_t v) {
  Item item = make(Item::signedVarInt);
  item.s = v;
  return item;
}
// A flag shares the unsigned field and is kept as 0 or 1.
Item b(bool v) {
  Item item = make(Item::flag);
  item.u = v;
  return item;
}
Item str(std::string v) {
  Item item = make(Item::string);
  item.str = std::move(v);
  return item;
}
Item ty(Type v) {
  Item item = make(Item::type);
  item.ty = v;
  return item;
}
/// An entry read now, by the reader's own interface or by `via`.
Item reenter(const BytecodeDialectInterface *via = nullptr) {
  Item item = make(Item::reenter);
  item.via = via;
  return item;
}

using Script = std::vector<Item>;

// Keeps each supported write as one item, in call order, so that the list can be replayed by
// ScriptReader. Calls for attributes, resources, blobs, APInt and APFloat only raise a flag, which
// lets a test notice them without stopping the writer midway.
class RecordingWriter : public DialectBytecodeWriter {
public:
  Script items;
  bool unsupported = false;
  // Reported to the interface as the bytecode version. A test lowers it to 0 to make writeType
  // refuse.
  int64_t version = 6;

  void writeAttribute(Attribute) override { unsupported = true; }
  void writeOptionalAttribute(Attribute) override { unsupported = true; }
  // A nested type is kept as a single handle and its contents are not expanded, which is what
  // makes shared subtypes countable.
  void writeType(Type type) override { items.push_back(ty(type)); }
  void writeResourceHandle(const AsmDialectResourceHandle &) override {
    unsupported = true;
  }
  void writeVarInt(uint64_t value) override { items.push_back(u(value)); }
  void writeSignedVarInt(int64_t value) override { items.push_back(s(value)); }
  void writeAPIntWithKnownWidth(const APInt &) override { unsupported = true; }
  void writeAPFloatWithKnownSemantics(const APFloat &) override {
    unsupported = true;
  }
  void writeOwnedString(StringRef value) override {
    // The text is copied, because the caller's buffer need not outlive the call.
    items.push_back(str(value.str()));
  }
  void writeOwnedBlob(ArrayRef<char>) override { unsupported = true; }
  void writeOwnedBool(bool value) override { items.push_back(b(value)); }
  int64_t getBytecodeVersion() const override { return version; }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }
};

// Serves the items of a script one by one and fails with a diagnostic when the requested kind is
// not the next one. Nested reads share the same reader and position, so the items of a re-entered
// type follow directly after its reenter item.
class ScriptReader : public DialectBytecodeReader {
public:
  ScriptReader(MLIRContext *ctx, const BytecodeDialectInterface &iface,
               Script script, bool versioned = true)
      : ctx(ctx), iface(iface), script(std::move(script)),
        versioned(versioned) {}

  // Errors go through the context at an unknown location, so a handler registered on that context
  // receives them.
  InFlightDiagnostic emitError(const Twine &msg = {}) const override {
    return mlir::emitError(UnknownLoc::get(ctx), msg);
  }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    // Without a version the reader acts like bytecode that never recorded one for the dialect,
    // which interfaces must reject for encoded types.
    if (!versioned)
      return failure();
    return &version;
  }
  MLIRContext *getContext() const override { return ctx; }
  uint64_t getBytecodeVersion() const override { return 6; }

  LogicalResult readAttribute(Attribute &) override { return unsupported(); }
  LogicalResult readOptionalAttribute(Attribute &) override {
    return unsupported();
  }
  LogicalResult readType(Type &result) override {
    const Item *item = next();
    if (item && item->kind == Item::reenter) {
      // The chosen interface reads the nested type from this same reader, which recurses once per
      // reenter item. A null result becomes a failure, so that an error deep inside reaches the
      // outermost read.
      result = (item->via ? *item->via : iface).readType(*this);
      return success(result != nullptr);
    }
    if (!expect(item, Item::type))
      return failure();
    result = item->ty;
    return success();
  }
  LogicalResult readVarInt(uint64_t &result) override {
    const Item *item = next();
    if (!expect(item, Item::varInt))
      return failure();
    result = item->u;
    return success();
  }
  LogicalResult readSignedVarInt(int64_t &result) override {
    const Item *item = next();
    if (!expect(item, Item::signedVarInt))
      return failure();
    result = item->s;
    return success();
  }
  FailureOr<APInt> readAPIntWithKnownWidth(unsigned) override {
    return unsupported();
  }
  FailureOr<APFloat>
  readAPFloatWithKnownSemantics(const llvm::fltSemantics &) override {
    return unsupported();
  }
  LogicalResult readString(StringRef &result) override {
    const Item *item = next();
    if (!expect(item, Item::string))
      return failure();
    // The result points into the script held by this reader and is valid as long as the reader
    // lives. The script is not changed after construction, so the text does not move.
    result = item->str;
    return success();
  }
  LogicalResult readBlob(ArrayRef<char> &) override { return unsupported(); }
  LogicalResult readBool(bool &result) override {
    const Item *item = next();
    if (!expect(item, Item::flag))
      return failure();
    result = item->u != 0;
    return success();
  }

  // Tells whether a successful read used up the whole script; leftover items would mean that
  // writer and reader disagree on the layout.
  bool atEnd() const { return position == script.size(); }

private:
  FailureOr<AsmDialectResourceHandle> readResourceHandle() override {
    return unsupported();
  }
  LogicalResult unsupported() {
    // The diagnostic converts to a failure, so a read of an unexpected kind is reported and fails
    // in one step.
    return emitError("script: read of a kind velkir types never write");
  }
  const Item *next() {
    // The position moves on even if the kind then turns out wrong. At the end it stays put, so
    // further reads keep returning null.
    return position < script.size() ? &script[position++] : nullptr;
  }
  // Both ways to fail emit a diagnostic. The prefix test depends on this, as a truncated script
  // must never fail silently.
  bool expect(const Item *item, Item::Kind kind) {
    if (!item) {
      emitError("script: reached the end of the data");
      return false;
    }
    if (item->kind != kind) {
      emitError("script: read of another kind than written");
      return false;
    }
    return true;
  }

  MLIRContext *ctx;
  // Held by reference, so the interface must outlive the reader. It is used for reenter items that
  // name no interface of their own.
  const BytecodeDialectInterface &iface;
  Script script;
  // Index of the next item, shared by all nested reads.
  size_t position = 0;
  bool versioned;
  // A plain version object without a number: it only shows that a version is present.
  DialectVersion version;
};

class BytecodeTest : public ::testing::Test {
protected:
  BytecodeTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect,
                    orvscalar::OrvScalarDialect, orvsimt::OrvSimtDialect>();
    // The velkir interface is kept as a member for tests that name it directly; the helpers look
    // up the interface by dialect.
    iface = interfaceOf("velkir");
  }

  const BytecodeDialectInterface *interfaceOf(StringRef dialect) {
    // The dialect must be one of those loaded in the constructor, since the lookup result is used
    // without a null check.
    return ctx.getLoadedDialect(dialect)
        ->getRegisteredInterface<BytecodeDialectInterface>();
  }

  Type parse(StringRef text) {
    // A failed parse marks the test as failed but still returns the null type, so the caller runs
    // on.
    Type type = parseType(text, &ctx);
    EXPECT_TRUE(type) << text.str();
    return type;
  }

  /// Reads `script` through the interface of `dialect`; the diagnostics land
  /// in `diagnostics`.
  Type read(Script script, bool versioned = true, bool *consumed = nullptr,
            StringRef dialect = "velkir") {
    const BytecodeDialectInterface *iface = interfaceOf(dialect);
    // Clearing first means that the list holds only the messages of the latest read.
    diagnostics.clear();
    // The handler lives for this call only. The newest handler is asked first and success ends the
    // search, so a message is recorded once even if the calling test has registered a handler too.
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
      diagnostics.push_back(diag.str());
      return success();
    });
    ScriptReader reader(&ctx, *iface, std::move(script), versioned);
    // The result is null if the data is malformed, and the reasons are then in diagnostics.
    Type type = iface->readType(reader);
    if (consumed)
      *consumed = reader.atEnd();
    return type;
  }

  /// The items `type` writes; fails the test when it writes none.
  Script write(Type type) {
    RecordingWriter writer;
    // The interface is taken from the type's own dialect, so the same helper serves all four
    // dialects.
    EXPECT_TRUE(
        succeeded(type.getDialect()
                      .getRegisteredInterface<BytecodeDialectInterface>()
                      ->writeType(type, writer)));
    EXPECT_FALSE(writer.unsupported);
    return writer.items;
  }

  std::string joinedDiagnostics() const {
    std::string all;
    // Each message is followed by a newline, so comparing the whole text also checks that there
    // was exactly one message.
    for (const std::string &d : diagnostics)
      all += d + "\n";
    return all;
  }

  MLIRContext ctx;
  const BytecodeDialectInterface *iface = nullptr;
  std::vector<std::string> diagnostics;
};

/// One of each kind, with every parameter away from its default somewhere.
const char *const kEveryKind[] = {
    "!velkir.shape<((2, 4), 8)>",
    "!velkir.shape<-9223372036854775808>",
    "!velkir.stride<(8, 1)>",
    "!velkir.coord<(0, -1)>",
    "!velkir.tile<(64, (16, 2)), align = [16, 8, 1]>",
    "!velkir.tile<16>",
    "!velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>",
    "!velkir.layout<<((2, 4), 8)>, <((4, 1), 8)>>",
    "!velkir.fp8_e8m0",
    "!velkir.zufloat8",
    "!velkir.fp4x2_e2m1",
    "!velkir.fp4x2_e1m2",
    "!velkir.int4x2",
    "!velkir.simt_vector<\"bfloat16x2_t\">",
    "!velkir.ptr<l1, !velkir.fp8_e8m0>",
    "!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, "
    "<(256, 256, 16, 1)>>, nd2nz>",
    "!velkir.copy_engine<identity>",
    "!velkir.copy_engine<dn2nz, layout = nz_fold_n_to_m, split_axis = "
    "-2147483648, split_alignment = 2147483647, kind = nddma, tail_alignment "
    "= ub, relu = true, padding_mode = nearest, smallc0 = true, "
    "block_mapping = [16, 0, 32], dst_nd_arrangement = stack_m>",
    "!velkir.channel<!velkir.tensor<<ub, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, "
    "8)>, <(8, 1)>>, identity>, 2, cross_core>",
    "!velkir.array<0x!velkir.array<2xi8>>",
    "!velkir.datastruct<\"S\", [\"x\", \"y\"], [i8, !velkir.array<3xf64>], "
    "[0, 8], 32, 8>",
    "!velkir.datastruct_ref<gm, readwrite, <\"S\", [\"x\"], [i32], [0], 4, "
    "4>>",
    "!orvvec.vreg<!velkir.int4x2>",
    "!orvvec.mask",
    "!orvvec.uload_reg",
    "!orvvec.ustore_reg",
    "!orvvec.addr_reg",
    "!orvscalar.scalar_ptr<ub, !orvvec.mask>",
    "!orvsimt.simt_vector<\"half2\">",
};

TEST_F(BytecodeTest, EveryKindReadsBackAndEveryPrefixFailsWithADiagnostic) {
  for (const char *text : kEveryKind) {
    SCOPED_TRACE(text);
    Type type = parse(text);
    Script script = write(type);
    StringRef dialect = type.getDialect().getNamespace();
    bool consumed = false;
    // Types are uniqued in the context, so equality means the same handle. A parameter that the
    // encoding dropped would give a different type and fail here.
    EXPECT_EQ(read(script, true, &consumed, dialect), type);
    EXPECT_TRUE(consumed);
    EXPECT_TRUE(diagnostics.empty()) << joinedDiagnostics();
    // Bytecode older than dialect versions has no room for the encoding's
    // version: the type goes as text.
    RecordingWriter old;
    old.version = 0;
    EXPECT_TRUE(failed(type.getDialect()
                           .getRegisteredInterface<BytecodeDialectInterface>()
                           ->writeType(type, old)));
    // A refused write must leave no items behind, or they would stand in the stream next to the
    // text form.
    EXPECT_TRUE(old.items.empty());
    // The loop tries each strict prefix, from empty to one item short. The first shape of the list
    // is written as four items (code, child count, two children), so lengths 0 to 3 must fail.
    for (size_t length = 0; length < script.size(); ++length) {
      EXPECT_FALSE(read(Script(script.begin(), script.begin() + length), true,
                        nullptr, dialect))
          << "prefix of " << length;
      EXPECT_FALSE(diagnostics.empty()) << "prefix of " << length;
    }
  }
}

TEST_F(BytecodeTest, SharedSubtypesAreReferencesNotCopies) {
  // A tuple node refers to its children; a struct to its field types.
  Script shape = write(parse("!velkir.shape<((2, 4), (2, 4))>"));
  Type child = parse("!velkir.shape<(2, 4)>");
  // The four items are the type code, the child count and one reference for each child. Both
  // references are the same handle, because the two children are equal.
  ASSERT_EQ(shape.size(), 4u);
  EXPECT_EQ(shape[2].ty, child);
  EXPECT_EQ(shape[3].ty, child);
  Type inner = parse("!velkir.datastruct<\"I\", [\"x\"], [i32], [0], 4, 4>");
  Script outer = write(parse("!velkir.datastruct<\"O\", [\"a\", \"b\"], "
                             "[!velkir.datastruct<\"I\", [\"x\"], [i32], [0], "
                             "4, 4>, !velkir.datastruct<\"I\", [\"x\"], "
                             "[i32], [0], 4, 4>], [0, 4], 8, 4>"));
  unsigned references = 0;
  // The inner struct appears once per field, so fields a and b give two references. Its own name,
  // fields and offsets are not repeated in the outer encoding.
  for (const Item &item : outer)
    references += item.kind == Item::type && item.ty == inner;
  EXPECT_EQ(references, 2u);
}

TEST_F(BytecodeTest, FormsOnlyUncheckedBuildersMakeAreLeftToText) {
  Builder builder(&ctx);
  ArrayAttr none = builder.getArrayAttr({});
  // A leaf is a node with an empty child list and a value.
  auto leaf = [&](int64_t v) { return ShapeType::get(&ctx, none, v); };
  // Child types are stored as attributes, so each one is wrapped in a TypeAttr.
  auto children = [&](ArrayRef<Type> types) {
    SmallVector<Attribute> attrs;
    for (Type t : types)
      attrs.push_back(TypeAttr::get(t));
    return builder.getArrayAttr(attrs);
  };
  Type i32 = builder.getI32Type();
  // Each case holds something the encoding cannot carry back: null parameters, a negative array
  // length, memory locations out of range, a child of another kind or one that is no type, an
  // alignment on a nested tile, a field name with a type attached, or two offsets for one field.
  // The shape with value 5 and a child is subtler: a node with children is written as code, count
  // and children, so the 5 would be lost.
  Type cases[] = {
      ShapeType::get(&ctx, ArrayAttr(), 3),
      ShapeType::get(&ctx, children({leaf(1)}), 5),
      ShapeType::get(&ctx, children({StrideType::get(&ctx, none, 1)}), 0),
      ShapeType::get(&ctx, builder.getArrayAttr({builder.getI64IntegerAttr(1)}),
                     0),
      TileType::get(&ctx, children({TileType::get(&ctx, none, 4, {4})}), 0, {}),
      ArrayType::get(&ctx, -1, i32),
      ArrayType::get(&ctx, 2, Type()),
      PointerType::get(&ctx, MemLoc::gm, Type()),
      PointerType::get(&ctx, static_cast<MemLoc>(99), i32),
      DataStructType::get(&ctx, StringAttr::get(&ctx, "S"),
                          builder.getArrayAttr({StringAttr::get("x", i32)}),
                          children({i32}), builder.getDenseI64ArrayAttr({0}), 4,
                          4),
      DataStructType::get(&ctx, StringAttr::get(&ctx, "S"),
                          builder.getArrayAttr({builder.getStringAttr("x")}),
                          children({i32}), builder.getDenseI64ArrayAttr({0, 4}),
                          4, 4),
      DataStructType::get(&ctx, StringAttr(), ArrayAttr(), ArrayAttr(),
                          DenseI64ArrayAttr(), 4, 4),
      orvvec::VRegType::get(&ctx, Type()),
      orvscalar::ScalarPtrType::get(&ctx, Type(), orvenum::MemLoc::gm),
      orvscalar::ScalarPtrType::get(&ctx, i32, static_cast<orvenum::MemLoc>(7)),
  };
  for (auto [index, type] : llvm::enumerate(cases)) {
    // The trace gives the index and not the type, since several of these types hold null
    // parameters and may not print.
    SCOPED_TRACE(index);
    RecordingWriter writer;
    EXPECT_TRUE(failed(type.getDialect()
                           .getRegisteredInterface<BytecodeDialectInterface>()
                           ->writeType(type, writer)));
    // The check must come before the first write, because the type is then written as text and
    // must not follow half an encoding.
    EXPECT_TRUE(writer.items.empty());
  }
}

TEST_F(BytecodeTest, MalformedDataFailsWithADiagnostic) {
  // These types are valid by themselves; the scripts below make them wrong by putting them in the
  // wrong place.
  Type stride = parse("!velkir.stride<1>");
  Type shape = parse("!velkir.shape<1>");
  Type layout = parse("!velkir.layout<<(16, 32)>, <(32, 1)>>");
  // Differs from the layout above only in its first stride, 64 against 32, which is enough to
  // break the identity map.
  Type otherStrides = parse("!velkir.layout<<(16, 32)>, <(64, 1)>>");
  Type gm = parse("!velkir.ptr<gm, f16>");
  // Valid as a whole tile, but not as the child of another one because it carries an alignment.
  Type alignedTile = parse("!velkir.tile<4, align = [4]>");
  Type i32 = IntegerType::get(&ctx, 32);
  Type schema = parse("!velkir.datastruct<\"S\", [\"x\"], [i32], [0], 4, 4>");
  // Builds a full copy engine encoding of type code 15 and eleven parameters. Only four of them
  // vary, so a case can break one value while the rest stay acceptable.
  auto engine = [](Item format, Item splitAxis, Item splitAlignment,
                   Item arrangement) {
    return Script{u(15),          format,   u(0), splitAxis,
                  splitAlignment, u(0),     u(0), b(false),
                  u(0),           b(false), u(0), arrangement};
  };
  struct Case {
    Script script;
    const char *message;
    // Most cases target velkir, so only those for another dialect name one.
    const char *dialect = "velkir";
  };
  // Numbers sit just past a limit where they can: 2147483648 and -2147483649 are one beyond the
  // 32-bit range. 4294967297 would turn into 1 if cut to 32 bits, so the message must show the
  // full number. A tile leaf of 6 with alignment 4 leaves a remainder of 2. A bad tile child is
  // tested twice, once as a type already read and once as an entry read now, because the two paths
  // give different messages: the script with reenter continues with a leaf of 4 aligned to 4,
  // which is valid alone but not when nested.
  Case cases[] = {
      {{u(0)}, "unknown velkir type code 0"},
      {{u(99)}, "unknown velkir type code 99"},
      {{u(1), u(1), ty(stride)},
       "a velkir shape node holds a child that is not a plain shape node: "
       "'!velkir.stride<1>'"},
      {{u(4), u(1), ty(alignedTile), u(0)},
       "a velkir tile node holds a child that is not a plain tile node"},
      {{u(1), u(1), reenter(), u(2)},
       "a velkir shape node holds a child that is not a shape node"},
      {{u(4), u(1), reenter(), u(4), u(0), s(4), u(1), s(4)},
       "a nested velkir tile node carries an alignment"},
      {{u(4), u(0), s(6), u(1), s(4)},
       "static tile leaf 0 (6) must be a multiple of its alignment (4)"},
      {{u(4), u(0), s(6), u(2), s(1), s(1)},
       "tile alignment rank (2) must match the flattened leaf count (1)"},
      {{u(5), u(2), s(128), s(256), s(0), s(3), s(16)},
       "partition_tiler currently supports parts=2 only"},
      {{u(6), ty(stride), ty(stride)},
       "expected a shape in a velkir type, got '!velkir.stride<1>'"},
      {{u(6), ty(shape), ty(shape)},
       "expected a stride in a velkir type, got '!velkir.shape<1>'"},
      {{u(12), str("float5")}, "unsupported SIMT short vector type: float5"},
      {{u(13), u(12), ty(i32)}, "invalid memory location 12 in a velkir type"},
      {{u(13), u(4294967296 + 1), ty(i32)},
       "invalid memory location 4294967297 in a velkir type"},
      {{u(14), ty(layout), ty(layout), ty(layout), u(0)},
       "expected a pointer in a velkir type, got '!velkir.layout"},
      {{u(14), ty(gm), ty(gm)},
       "expected a layout in a velkir type, got '!velkir.ptr<gm, f16>'"},
      {{u(14), ty(gm), ty(layout), ty(layout), u(9)},
       "invalid layout map kind 9 in a velkir type"},
      {{u(14), ty(gm), ty(layout), ty(otherStrides), u(0)},
       "identity layout map requires logical_layout and physical_layout to "
       "share strides"},
      {engine(u(12), s(-1), s(1), u(0)),
       "invalid copy format transform 12 in a velkir type"},
      {engine(u(0), s(2147483648), s(1), u(0)),
       "copy engine split_axis 2147483648 does not fit 32 bits"},
      {engine(u(0), s(-1), s(-2147483649), u(0)),
       "copy engine split_alignment -2147483649 does not fit 32 bits"},
      {engine(u(0), s(-1), s(1), u(2)),
       "invalid copy destination arrangement 2 in a velkir type"},
      {{u(16), ty(i32), s(2), u(0)},
       "channel element must be a velkir.memref type, got 'i32'"},
      {{u(16), ty(i32), s(0), u(0)}, "channel depth must be >= 1, got 0"},
      {{u(16), ty(i32), s(1), u(2)}, "invalid channel kind 2 in a velkir type"},
      {{u(17), s(-1), ty(i32)},
       "velkir array length must not be negative, got -1"},
      {{u(18), str("S"), u(1), str("x"), ty(i32), s(4), s(8), s(4)},
       "datastruct field \"x\" has offset 4, expected natural-ABI offset 0"},
      {{u(18), str("int"), u(1), str("x"), ty(i32), s(0), s(4), s(4)},
       "datastruct cName must be a non-keyword C identifier"},
      {{u(19), u(1), u(0), ty(schema)},
       "datastruct_ref currently requires GM address space"},
      {{u(19), u(0), u(1), ty(schema)},
       "invalid datastruct access 1 in a velkir type"},
      {{u(19), u(0), u(0), ty(i32)},
       "expected a datastruct in a velkir type, got 'i32'"},
      {{u(6)}, "unknown orvvec type code 6", "orvvec"},
      {{u(2)}, "unknown orvscalar type code 2", "orvscalar"},
      {{u(1), u(2), ty(i32)},
       "invalid memory location 2 in an orvscalar type",
       "orvscalar"},
      {{u(0)}, "unknown orvsimt type code 0", "orvsimt"},
      {{u(1), str("float5")},
       "unsupported SIMT short vector type: float5",
       "orvsimt"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_FALSE(read(c.script, true, nullptr, c.dialect));
    // A substring is enough, as some expected messages leave out the end of the text and other
    // diagnostics may surround the one looked for.
    EXPECT_NE(joinedDiagnostics().find(c.message), std::string::npos)
        << joinedDiagnostics();
  }
}

TEST_F(BytecodeTest, EncodingVersion) {
  // readVersion is called here without the read helper, so the test has to collect the diagnostics
  // itself.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    diagnostics.push_back(diag.str());
    return success();
  });
  for (StringRef dialect : {"velkir", "orvvec", "orvscalar", "orvsimt"}) {
    SCOPED_TRACE(dialect.str());
    const BytecodeDialectInterface *iface = interfaceOf(dialect);
    RecordingWriter writer;
    iface->writeVersion(writer);
    // The version is written as a single unsigned item, and its value is the one the reader knows.
    ASSERT_EQ(writer.items.size(), 1u);
    diagnostics.clear();
    ScriptReader good(&ctx, *iface, writer.items);
    EXPECT_NE(iface->readVersion(good), nullptr);
    EXPECT_TRUE(diagnostics.empty());
    // Zero and the known version plus one lie on either side of what is accepted. Taking the
    // number from the writer keeps the test valid when the encoding version is raised.
    for (uint64_t version : {uint64_t(0), writer.items[0].u + 1}) {
      ScriptReader newer(&ctx, *iface, {u(version)});
      EXPECT_EQ(iface->readVersion(newer), nullptr);
      ASSERT_FALSE(diagnostics.empty());
      // Messages of both rounds pile up in the list, so the last one belongs to the version just
      // tried.
      EXPECT_EQ(diagnostics.back(),
                dialect.str() + " bytecode encoding version " +
                    std::to_string(version) +
                    " is not supported (this reader knows version " +
                    std::to_string(writer.items[0].u) + ")");
    }
  }
  // Without a version the types were written as text.
  for (const char *text :
       {"!velkir.int4x2", "!orvvec.mask", "!orvscalar.scalar_ptr<gm, f32>",
        "!orvsimt.simt_vector<\"int2\">"}) {
    Type type = parse(text);
    StringRef dialect = type.getDialect().getNamespace();
    // The script is a complete, valid encoding, so the missing version is the only reason left for
    // the failure.
    EXPECT_FALSE(read(write(type), /*versioned=*/false, nullptr, dialect));
    // Comparing the full text shows that the read stopped with this one message and did not go on
    // to decode the items.
    EXPECT_EQ(joinedDiagnostics(),
              dialect.str() +
                  " types encoded in bytecode without an encoding version\n");
  }
}

TEST_F(BytecodeTest, NestingIsBounded) {
  // A tuple tree as deep as text allows reads; one level more does not.
  auto shapeChain = [](unsigned depth) {
    // Each level is a shape node with one child that is read on the spot, and the innermost node
    // is a leaf of 7. Depth 2 gives the items 1, 1, reenter, 1, 1, reenter, 1, 0, 7, which is the
    // shape ((7)).
    Script script;
    for (unsigned i = 0; i < depth; ++i)
      script.insert(script.end(), {u(1), u(1), reenter()});
    script.insert(script.end(), {u(1), u(0), s(7)});
    return script;
  };
  EXPECT_TRUE(read(shapeChain(kMaxIntTupleDepth)));
  EXPECT_FALSE(read(shapeChain(kMaxIntTupleDepth + 1)));
  // The exact text also shows that the levels above the failing one add no messages of their own
  // while the recursion unwinds.
  EXPECT_EQ(joinedDiagnostics(), "nested tuple is too deep\n");

  // An endless chain of entries -- corrupted data, or a type that holds
  // itself -- stops instead of exhausting the stack.
  Script arrays;
  // Each round opens an array of length 1 whose element is another entry, so 4096 rounds go well
  // past the bound of 1024. The script has no innermost element: if the bound did not stop the
  // read, the first message would be about the end of the data.
  for (unsigned i = 0; i < 4096; ++i)
    arrays.insert(arrays.end(), {u(17), s(1), reenter()});
  EXPECT_FALSE(read(arrays));
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics.front(),
            "velkir types in bytecode nest too deeply (more than 1024 levels)");
  // The bound counts the types of all the dialects together.
  Script mixed;
  // One round nests three levels: a velkir array, an orvvec type and an orvscalar pointer whose
  // pointee is velkir again. With 2048 rounds that makes 6144 levels. Counted together, the bound
  // is reached after about 341 rounds.
  for (unsigned i = 0; i < 2048; ++i)
    mixed.insert(mixed.end(), {u(17), s(1), reenter(interfaceOf("orvvec")),
                               u(1), reenter(interfaceOf("orvscalar")), u(1),
                               u(0), reenter(iface)});
  EXPECT_FALSE(read(mixed));
  ASSERT_FALSE(diagnostics.empty());
  // The start of the message is left out of the search, because it depends on which dialect is
  // reading when the bound is hit.
  EXPECT_NE(diagnostics.front().find(
                "types in bytecode nest too deeply (more than 1024 levels)"),
            std::string::npos);
  // Nothing of the failed read leaks into the next one.
  EXPECT_TRUE(read(shapeChain(3)));
  // A depth count left raised by the failed reads would make even this chain of three levels fail,
  // so the count has to be undone on the error path too.
  EXPECT_TRUE(diagnostics.empty());
}

} // namespace
