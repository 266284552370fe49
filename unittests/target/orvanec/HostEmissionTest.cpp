//===- HostEmissionTest.cpp - host bodies and launch stubs in OrvaneC -----===//
//
// The cases the IR verifier keeps out of translation tests: metadata that
// disagrees with its types (an index past a view's leaves, a dynamic leaf
// without an operand), values without C names, pointers of unknown origin.
//
//===----------------------------------------------------------------------===//

#include "EmitterTestSupport.h"

#include "target/orvanec/host/HostEmission.h"

#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Builders.h"

#include <algorithm>

using namespace mlir;
using ::tolvern::test::EmitterTest;

namespace {

// Adds lookup by label to the shared fixture. The tests below tag individual extractions with a
// `test.name` attribute and hand the found operation straight to the emission functions, so a
// single module can hold several valid and refused cases without one failure hiding the next.
class HostEmissionTest : public EmitterTest {
protected:
  /// The `velkir.extract_dim` with result name `name` in the module.
  velkir::ExtractDimOp dimNamed(StringRef name) {
    // The walk does not stop at a match, so with duplicate labels the last one visited wins;
    // labels must be unique within a module. It also enters nested regions, which is how the
    // extraction inside a loop body is found. An unknown label gives a null operation.
    velkir::ExtractDimOp found;
    owned->walk([&](velkir::ExtractDimOp op) {
      if (auto attr = op->getAttrOfType<StringAttr>("test.name"))
        if (attr.getValue() == name)
          found = op;
    });
    return found;
  }
};

/// A view with shape leaves [4, ?, ?] over a pointer built from an address.
constexpr const char *kDerivedView = R"mlir(
  !v = !velkir.tensor<<gm, f32>, <<(4, -1, -1)>, <(-1, 8, 1)>>, <<(4, -1, -1)>, <(-1, 8, 1)>>, identity>
  func.func @h(%a: i64, %rows: i64, %cols: i64) {
    %p = velkir.make_pointer %a : <gm, f32>
    %shape = velkir.make_shape(%rows, %cols) : <(4, -1, -1)>
    %stride = velkir.make_stride(%cols) : <(-1, 8, 1)>
    %layout = velkir.make_layout %shape, %stride : <(4, -1, -1)>, <(-1, 8, 1)> -> <<(4, -1, -1)>, <(-1, 8, 1)>>
    %view = velkir.make_memref %p, %layout : <gm, f32>, <<(4, -1, -1)>, <(-1, 8, 1)>> -> !v
    %l = velkir.extract_layout %view : !v
    %s = velkir.extract_shape %l : <<(4, -1, -1)>, <(-1, 8, 1)>> -> <(4, -1, -1)>
    %st = velkir.extract_stride %l : <<(4, -1, -1)>, <(-1, 8, 1)>> -> <(-1, 8, 1)>
    %d = velkir.extract_dim %s[2] {test.name = "shape"} : !velkir.shape<(4, -1, -1)>
    %e = velkir.extract_dim %st[0] {test.name = "stride"} : !velkir.stride<(-1, 8, 1)>
    return
  }
)mlir";

// Dynamic leaves count their predecessors among the constructor's operands;
// an index past the leaves or a leaf without its operand is refused, never
// read out of range.
TEST_F(HostEmissionTest, ExtractDimOverDerivedView) {
  parse(kDerivedView);
  // The extents need names before the extraction, because a dynamic leaf is written as the C name
  // of its constructor operand.
  bindArguments("h", {"addr", "rows", "cols"});
  emitter.indentLevel = 1;
  // Shape leaf 2 of (4, -1, -1) is dynamic with one dynamic leaf before it, so it reads operand 1
  // of make_shape, `cols`. The static 4 takes no operand and is not counted. Stride leaf 0 of (-1,
  // 8, 1) has no predecessor and reads operand 0 of make_stride, which is `cols` as well.
  ASSERT_TRUE(succeeded(orvanec::emitExtractDim(emitter, dimNamed("shape"))));
  ASSERT_TRUE(succeeded(orvanec::emitExtractDim(emitter, dimNamed("stride"))));
  // Four spaces come from indentation level 1. The numbers 0 and 1 come from the emitter's name
  // counter; the argument names bound by hand draw none.
  EXPECT_EQ(out(), "    int64_t dim0 = cols;\n"
                   "    int64_t dim1 = cols;\n");
  EXPECT_EQ(emitter.getSsaName(dimNamed("shape").getResult()), "dim0");
  EXPECT_TRUE(errors.empty());

  velkir::ExtractDimOp shape = dimNamed("shape");
  // Changing the parsed operation in place does not run the verifier again, so an index the parser
  // would refuse reaches the emitter. The three leaves have indices 0 to 2, so 3 is the first one
  // past the end.
  shape.setIndex(3);
  EXPECT_TRUE(failed(orvanec::emitExtractDim(emitter, shape)));
  shape.setIndex(-1);
  EXPECT_TRUE(failed(orvanec::emitExtractDim(emitter, shape)));
  // Back to a valid index, so that the next refusal can come from the missing operand alone.
  // Erasing operand 1 leaves make_shape with `rows`, while leaf 2 still asks for operand 1.
  shape.setIndex(2);
  first<velkir::MakeShapeOp>()->eraseOperand(1);
  EXPECT_TRUE(failed(orvanec::emitExtractDim(emitter, shape)));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "'velkir.extract_dim' op extract_dim index is outside "
                       "derived memref metadata");
  EXPECT_EQ(errors[1], errors[0]);
  EXPECT_EQ(errors[2], "'velkir.extract_dim' op derived memref dynamic "
                       "metadata operand is missing");
  // Nothing is written for a refused extraction.
  EXPECT_EQ(out(), "    int64_t dim0 = cols;\n"
                   "    int64_t dim1 = cols;\n");
}

TEST_F(HostEmissionTest, ExtractDimNeedsNamedValues) {
  parse(kDerivedView);
  // The address and the extents have no C names.
  EXPECT_TRUE(failed(orvanec::emitExtractDim(emitter, dimNamed("shape"))));
  // A single error is expected: the extraction reports the missing name with its own message, not
  // the generic one that getSsaName gives for an unbound value.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "'velkir.extract_dim' op derived memref dynamic "
                       "metadata has no emitted C value");
}

// The chains an extraction can follow, and the errors of the others.
TEST_F(HostEmissionTest, ExtractDimChains) {
  parse(R"mlir(
    !t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
    func.func @h(%t: !t, %u: !t, %c: i1, %lb: index) {
      %l = velkir.extract_layout %t : !t
      %s = velkir.extract_shape %l : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
      %named = velkir.extract_dim %s[1] {test.name = "unnamed-argument"} : !velkir.shape<(16, 8)>
      %sel = arith.select %c, %t, %u : !t
      %sl = velkir.extract_layout %sel : !t
      %ss = velkir.extract_shape %sl : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
      %d1 = velkir.extract_dim %ss[0] {test.name = "selected"} : !velkir.shape<(16, 8)>
      %ms = velkir.make_shape() : <(16, 8)>
      %mst = velkir.make_stride() : <(8, 1)>
      %ml = velkir.make_layout %ms, %mst : <(16, 8)>, <(8, 1)> -> <<(16, 8)>, <(8, 1)>>
      %ls = velkir.extract_shape %ml : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
      %d2 = velkir.extract_dim %ls[0] {test.name = "no-extract-layout"} : !velkir.shape<(16, 8)>
      %p = velkir.extract_pointer %t : !t
      %view = velkir.make_memref %p, %l : <gm, f32>, <<(16, 8)>, <(8, 1)>> -> !t
      %vl = velkir.extract_layout %view : !t
      %vs = velkir.extract_shape %vl : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
      %d3 = velkir.extract_dim %vs[0] {test.name = "no-make-layout"} : !velkir.shape<(16, 8)>
      %r = scf.for %i = %lb to %lb step %lb iter_args(%x = %t) -> (!t) {
        %xl = velkir.extract_layout %x : !t
        %xs = velkir.extract_shape %xl : <<(16, 8)>, <(8, 1)>> -> <(16, 8)>
        %d4 = velkir.extract_dim %xs[0] {test.name = "loop-argument"} : !velkir.shape<(16, 8)>
        scf.yield %x : !t
      }
      return
    }
  )mlir");
  // Each label pairs with the point where its chain stops: an unnamed function argument, a select
  // result, a shape taken directly from make_layout, a view whose layout was itself extracted, and
  // the iteration argument of a loop.
  const std::pair<const char *, const char *> cases[] = {
      {"unnamed-argument", "block-arg memref has no emitted POD-struct "
                           "parameter name (was kernel signature emitted?)"},
      {"selected", "logical extract_dim memref is not a make_memref view"},
      {"no-extract-layout", "extract_dim chain missing extract_layout"},
      {"no-make-layout", "derived memref has no make_layout source"},
      {"loop-argument", "extract_dim block argument is not owned by func.func"},
  };
  for (auto [name, message] : cases) {
    // Diagnostics pile up in the fixture, so they are dropped before each case to let the count of
    // one hold. The output text is not cleared, which lets the check after the loop cover all the
    // cases together.
    errors.clear();
    EXPECT_TRUE(failed(orvanec::emitExtractDim(emitter, dimNamed(name))))
        << name;
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_EQ(errors[0], std::string("'velkir.extract_dim' op ") + message);
  }
  EXPECT_EQ(out(), "");
}

// Where a launched tensor's data pointer may come from.
TEST_F(HostEmissionTest, TensorPointerProvenance) {
  parse(R"mlir(
    !t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
    func.func @h(%t: !t, %a: i64, %q: !velkir.ptr<gm, f32>) {
      %p = velkir.make_pointer %a : <gm, f32>
      %e = velkir.extract_pointer %t : !t
      %l = velkir.extract_layout %t : !t
      %view = velkir.make_memref %e, %l : <gm, f32>, <<(16, 8)>, <(8, 1)>> -> !t
      %f = velkir.extract_pointer %view : !t
      %o = "test.pointer"() : () -> !velkir.ptr<gm, f32>
      return
    }
  )mlir");
  func::FuncOp function = func("h");
  Operation *anchor = function;
  // Values are picked by the position of their operation in the body. An operation without results
  // would give a null value rather than shift the later ones, but inserting or reordering lines in
  // the module changes the indices used below.
  auto pointers = llvm::to_vector(llvm::map_range(
      function.getBody().front().without_terminator(),
      [](Operation &op) { return op.getNumResults() ? op.getResult(0) : Value(); }));
  Value made = pointers[0], extracted = pointers[1], throughView = pointers[4],
        other = pointers[5];
  Value argument = function.getArgument(2);

  // Hides the fixture member of the same name: the pointer expression goes into this string, not
  // into the emitter's stream. It is not cleared between the successful calls below, and each
  // comparison is against the whole string, so a call must replace the earlier content.
  std::string text;
  EXPECT_TRUE(failed(orvanec::emitHostTensorPointer(emitter, made, "float",
                                                    anchor, text)));
  EXPECT_TRUE(failed(orvanec::emitHostTensorPointer(emitter, extracted,
                                                    "float", anchor, text)));
  EXPECT_TRUE(failed(orvanec::emitHostTensorPointer(emitter, argument,
                                                    "float", anchor, text)));
  EXPECT_TRUE(failed(
      orvanec::emitHostTensorPointer(emitter, other, "float", anchor, text)));
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0], "host tensor make_pointer address has no emitted C value");
  EXPECT_EQ(errors[1],
            "host tensor extract_pointer source has no emitted POD-struct value");
  EXPECT_EQ(errors[2], "unsupported host tensor pointer provenance: block argument");
  EXPECT_EQ(errors[3], "unsupported host tensor pointer provenance: test.pointer");

  // Two names cover `%t` and `%a`; the pointer argument `%q` stays unnamed. The same `made` value
  // that was refused above is now accepted, since its address has a name.
  bindArguments("h", {"frame->slot0", "frame->slot1"});
  ASSERT_TRUE(succeeded(
      orvanec::emitHostTensorPointer(emitter, made, "half", anchor, text)));
  EXPECT_EQ(text, "(__gm__ half*)(uintptr_t)(uint64_t)(frame->slot1)");
  // A view of an extracted pointer is followed back to its tensor.
  ASSERT_TRUE(succeeded(orvanec::emitHostTensorPointer(emitter, throughView,
                                                       "float", anchor, text)));
  EXPECT_EQ(text, "frame->slot0.ptr");
  // The tensor's elements are f32, so asking for "float" gave the plain member access, while
  // "half" adds a cast around the same member.
  ASSERT_TRUE(succeeded(orvanec::emitHostTensorPointer(emitter, throughView,
                                                       "half", anchor, text)));
  EXPECT_EQ(text, "reinterpret_cast<__gm__ half*>(frame->slot0.ptr)");
}

// Launch arguments must have C names; a tensor without one must be a view.
TEST_F(HostEmissionTest, LaunchArgumentsNeedNames) {
  parse(R"mlir(
    !t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
    func.func @k() attributes {velkir.device} { return }
    func.func @h(%t: !t, %u: !t, %c: i1, %n: i64, %m: i64) {
      %sel = arith.select %c, %t, %u : !t
      velkir.kernel_launch @k(%n) [%sel] : !t
      velkir.kernel_launch @k(%n) [%t, %m] : !t, i64
      return
    }
  )mlir");
  // Filled by hand because the kernel `@k` is not emitted in this test.
  emitter.KernelKindTable["k"] = {2, 0};
  // Four names for five arguments: `%m` is left without one on purpose, and so is the select
  // result `%sel`.
  bindArguments("h", {"t", "u", "c", "n"});
  SmallVector<velkir::KernelLaunchOp> launches;
  owned->walk([&](velkir::KernelLaunchOp op) { launches.push_back(op); });
  // The first launch passes `%sel`, which is neither a block argument nor a view. The second
  // passes a named tensor and then `%m`, so its error carries argument number 1.
  EXPECT_TRUE(failed(orvanec::emitKernelLaunch(emitter, launches[0])));
  EXPECT_TRUE(failed(orvanec::emitKernelLaunch(emitter, launches[1])));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "host kernel launch memref argument #0 is neither a "
                       "host block argument nor a make_memref value");
  EXPECT_EQ(errors[1], "host kernel launch argument #1 has no emitted C value");
  // Even the second launch, whose first argument is usable, leaves no partial text behind.
  EXPECT_EQ(out(), "");
}

TEST_F(HostEmissionTest, Dim3Attribute) {
  parse(R"mlir(
    func.func @k() attributes {velkir.device} { return }
    func.func @h(%n: i64) {
      velkir.kernel_launch @k(%n) [] {block_shape = array<i64: 2, 3, 4>, thread_shape = array<i64: 2, 3>, other = array<i32: 1, 2, 3>, listed = [1, 2, 3]}
      return
    }
  )mlir");
  Operation *launch = first<velkir::KernelLaunchOp>();
  // The attribute is used when it is an i64 array of exactly three elements. The others return the
  // caller's fallback: two elements, i32 elements, a plain attribute list, and an absent name. A
  // different fallback letter per call shows which call produced the result.
  EXPECT_EQ(orvanec::formatDim3Attribute(launch, "block_shape", "B"), "2, 3, 4");
  EXPECT_EQ(orvanec::formatDim3Attribute(launch, "thread_shape", "T"), "T");
  EXPECT_EQ(orvanec::formatDim3Attribute(launch, "other", "O"), "O");
  EXPECT_EQ(orvanec::formatDim3Attribute(launch, "listed", "L"), "L");
  EXPECT_EQ(orvanec::formatDim3Attribute(launch, "absent", "A"), "A");
}

TEST_F(HostEmissionTest, Digests) {
  EXPECT_TRUE(orvanec::isLowerHexDigest("0123456789abcdef"));
  EXPECT_FALSE(orvanec::isLowerHexDigest("0123456789ABCDEF"));
  EXPECT_FALSE(orvanec::isLowerHexDigest("0x"));
  // 62 zeros and two letters make 64 digits, or 32 bytes. The digits are copied as they stand, so
  // the mixed case survives in the last byte, `0xAf`.
  orvanec::emitDigestBytes(emitter, std::string(62, '0') + "Af");
  std::string bytes = out();
  EXPECT_EQ(bytes.substr(0, 12), "0x00, 0x00, ");
  EXPECT_EQ(bytes.substr(bytes.size() - 6), ", 0xAf");
  // Each byte contributes one `x` from its `0x` prefix, so counting them counts the bytes.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'x'), 32);
  // Empties the string behind the stream so that the size below measures the zero digest alone;
  // the earlier call to out() has already flushed the stream.
  text.clear();
  orvanec::emitZeroDigest(emitter);
  // 32 bytes of four characters and 31 separators of two make 128 + 62 = 190, which leaves no room
  // for a trailing separator or newline.
  EXPECT_EQ(out().size(), 32u * 4 + 31u * 2);
}

// The forms shared with device code go through the device dispatcher too.
TEST_F(HostEmissionTest, SharedFormsInDeviceCode) {
  parse(R"mlir(
    !t = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
    func.func @k(%t: !t) {
      %a = velkir.datastruct_alloc : !velkir.datastruct<"Params", ["n"], [i32], [0], 4, 4>
      %l = velkir.extract_layout %t : !t
      %s = velkir.extract_stride %l : <<(16, 8)>, <(8, 1)>> -> <(8, 1)>
      %d = velkir.extract_dim %s[0] : !velkir.stride<(8, 1)>
      return
    }
  )mlir");
  bindArguments("k", {"gm0_arg"});
  // The extract_layout and extract_stride operations must also be accepted, although they write
  // nothing; they are followed when the extraction that uses them is printed.
  for (Operation &op : func("k").getBody().front().without_terminator())
    ASSERT_TRUE(emitter.emitDeviceOp(&op));
  // For a tensor that is a function argument, the leaf is read from the named struct, even though
  // the type already fixes this stride at 8. The allocation and the extraction share one counter,
  // hence `ds0` and then `dim1`.
  EXPECT_EQ(out(), "Params ds0{};\n"
                   "int64_t dim1 = gm0_arg.stride[0];\n");
}

} // namespace
