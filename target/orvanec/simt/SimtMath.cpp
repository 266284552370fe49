//===- SimtMath.cpp - SIMT math forms -------------------------------------===//
//
// The named math operations pick the single-precision C function for an
// f32 result and the half-precision device function otherwise. The generic
// math operations carry their function's name as a string, which is
// written after a fixed set of renamings: short names to the device
// library's names, scalar names to their paired-half ("x2") forms on SIMT
// short vectors, float names to half names on half-precision operands, and
// a few functions to C operators. The name must be a C identifier before
// any renaming, as it may be pasted as written.
//
// The three name tables are process-wide, read-only once built, and built
// on first use under the thread-safe initialization of function-local
// statics.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/simt/SimtForms.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvsimt/OrvSimtOps.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
// Turns one math operation of the `orvsimt` dialect into a line of device C, or two lines for
// operations with two results. emitSimtMathForm first asks getNamedFunction for a fixed pair of C
// names and otherwise dispatches on the operation class to a writer that reads the function name
// from the operation. Each of those writers checks the name, rewrites it step by step, binds the
// result name and then prints the expression, so a rejected operation leaves no partial text
// behind. The rewriting steps depend on their order, because a later step tests the name an
// earlier one produced. False means that an error has already been reported on the operation.
struct NamePair {
  // Both members refer to string literals, so a StringRef made from them stays valid for the whole
  // run of the process.
  llvm::StringLiteral key, value;
};

// "high" and "low" are left out because their paired name also depends on whether the vector holds
// bf16; emitMathUnary picks it after the lookup.
const NamePair kUnaryVectorNames[] = {
    {"sqrt", "h2sqrt"},   {"rsqrt", "h2rsqrt"},   {"exp", "h2exp"},
    {"log", "h2log"},     {"abs", "__habsx2"},    {"sin", "h2sin"},
    {"cos", "h2cos"},     {"tan", "h2tan"},       {"tanh", "h2tanh"},
    {"isnanx2", "__isnanx2"}, {"floor", "h2floor"}, {"ceil", "h2ceil"},
    {"trunc", "h2trunc"}, {"exp2", "h2exp2"},     {"exp10", "h2exp10"},
    {"log2", "h2log2"},   {"log10", "h2log10"},   {"rcp", "h2rcp"},
    {"rint", "h2rint"},   {"neg", "__hnegx2"},
};

// "highs" and "lows" are left out for the same reason: emitMathBinary chooses between their half
// and bfloat16 spellings itself.
const NamePair kBinaryVectorNames[] = {
    {"add", "__haddx2"},        {"sub", "__hsubx2"},
    {"mul", "__hmulx2"},        {"div", "__hdivx2"},
    {"fmin", "__hminx2"},       {"fmax", "__hmaxx2"},
    {"eq", "__heqx2"},          {"ne", "__hnex2"},
    {"le", "__hlex2"},          {"ge", "__hgex2"},
    {"lt", "__hltx2"},          {"gt", "__hgtx2"},
    {"equ", "__hequx2"},        {"halves", "__halves2half2"},
    {"neu", "__hneux2"},        {"leu", "__hleux2"},
    {"geu", "__hgeux2"},        {"ltu", "__hltux2"},
    {"gtu", "__hgtux2"},        {"max_nan", "__hmaxx2_nan"},
    {"min_nan", "__hminx2_nan"}, {"beq", "__hbeqx2"},
    {"bne", "__hbnex2"},        {"ble", "__hblex2"},
    {"bge", "__hbgex2"},        {"blt", "__hbltx2"},
    {"bgt", "__hbgtx2"},        {"high_float", "__high2float"},
};

// "ge", "lt" and "gt" take the unordered intrinsics, as the device library
// pairs them; "eq", "ne" and "le" their ordered ones.
const NamePair kMaskNames[] = {
    {"eq", "__heqx2_mask"},   {"ne", "__hnex2_mask"},
    {"le", "__hlex2_mask"},   {"ge", "__hgeux2_mask"},
    {"lt", "__hltux2_mask"},  {"gt", "__hgtux2_mask"},
    {"equ", "__hequx2_mask"}, {"neu", "__hneux2_mask"},
    {"leu", "__hleux2_mask"}, {"geu", "__hgeux2_mask"},
    {"ltu", "__hltux2_mask"}, {"gtu", "__hgtux2_mask"},
};

using NameTable = llvm::StringMap<llvm::StringRef>;

NameTable buildTable(llvm::ArrayRef<NamePair> pairs) {
  NameTable table;
  // try_emplace keeps the first entry of a repeated key, so a second pair with the same key would
  // be ignored silently. The map copies the keys, while the values go on pointing at the literals.
  for (const NamePair &pair : pairs)
    table.try_emplace(pair.key, pair.value);
  return table;
}

StringRef lookup(const NameTable &table, StringRef key) {
  // An absent key yields the empty StringRef. That is unambiguous as long as no table entry has an
  // empty value, and callers rely on it to keep the name they had.
  auto it = table.find(key);
  return it == table.end() ? StringRef() : it->second;
}
} // namespace

StringRef orvanec::lookupSimtUnaryVectorFunction(StringRef function) {
  static const NameTable table = buildTable(kUnaryVectorNames);
  return lookup(table, function);
}

StringRef orvanec::lookupSimtBinaryVectorFunction(StringRef function) {
  static const NameTable table = buildTable(kBinaryVectorNames);
  return lookup(table, function);
}

// Expects the stem with "_mask" already removed: "lt" is found, "lt_mask" is not.
StringRef orvanec::lookupSimtMaskFunction(StringRef stem) {
  static const NameTable table = buildTable(kMaskNames);
  return lookup(table, stem);
}

namespace {
// True for scalars alone. A SIMT short vector of halves answers false, which keeps the scalar half
// renamings away from vector operands.
bool isHalfPrecision(Type type) { return type.isF16() || type.isBF16(); }

// A type that is not a short vector gives false, so callers may pass scalar operand types without
// checking first.
bool isBFloat16Vector(Type type) {
  auto vector = dyn_cast<orvsimt::SimtVectorType>(type);
  return vector && vector.isBFloat16Vector();
}

/// The single- and half-precision functions of a named math operation.
struct NamedFunction {
  // `other` serves every result type that is not f32, not just f16.
  StringRef f32, other;
};

// An empty result is not an error: it tells emitSimtMathForm that the operation carries its
// function name as a string and belongs to the second dispatch.
std::optional<NamedFunction> getNamedFunction(Operation *op) {
  using Result = std::optional<NamedFunction>;
  return llvm::TypeSwitch<Operation *, Result>(op)
      .Case([](orvsimt::SqrtOp) { return NamedFunction{"sqrtf", "hsqrt"}; })
      .Case([](orvsimt::RsqrtOp) { return NamedFunction{"rsqrtf", "hrsqrt"}; })
      .Case([](orvsimt::ExpOp) { return NamedFunction{"expf", "hexp"}; })
      .Case([](orvsimt::LogOp) { return NamedFunction{"logf", "hlog"}; })
      .Case([](orvsimt::AbsOp) { return NamedFunction{"fabsf", "__habs"}; })
      .Case([](orvsimt::SinOp) { return NamedFunction{"sinf", "hsin"}; })
      .Case([](orvsimt::CosOp) { return NamedFunction{"cosf", "hcos"}; })
      .Case([](orvsimt::TanOp) { return NamedFunction{"tanf", "htan"}; })
      .Case([](orvsimt::TanhOp) { return NamedFunction{"tanhf", "htanh"}; })
      .Case([](orvsimt::FloorOp) { return NamedFunction{"floorf", "hfloor"}; })
      .Case([](orvsimt::CeilOp) { return NamedFunction{"ceilf", "hceil"}; })
      .Case([](orvsimt::TruncOp) { return NamedFunction{"truncf", "htrunc"}; })
      .Case([](orvsimt::Exp2Op) { return NamedFunction{"exp2f", "hexp2"}; })
      .Case([](orvsimt::Exp10Op) { return NamedFunction{"exp10f", "hexp10"}; })
      .Case([](orvsimt::Log2Op) { return NamedFunction{"log2f", "hlog2"}; })
      .Case([](orvsimt::Log10Op) { return NamedFunction{"log10f", "hlog10"}; })
      .Case([](orvsimt::PowOp) { return NamedFunction{"powf", "hpow"}; })
      .Case([](orvsimt::Atan2Op) { return NamedFunction{"atan2f", "hatan2"}; })
      .Case([](orvsimt::FminOp) { return NamedFunction{"fminf", "hfmin"}; })
      .Case([](orvsimt::FmaxOp) { return NamedFunction{"fmaxf", "hfmax"}; })
      .Case([](orvsimt::FmodOp) { return NamedFunction{"fmodf", "hfmod"}; })
      .Default([](Operation *) { return std::nullopt; });
}

/// Writes "<indent><T> <name> = " for the one result of `op` and returns
/// the stream, the name bound with `prefix`.
llvm::raw_ostream &startResultLine(OrvaneCEmitter &emitter, Operation *op,
                                   StringRef prefix) {
  // Requires at least one result. Callers must have finished every check that can fail, since from
  // here on the name is bound and half a line is written; they also owe the closing ";\n".
  Value result = op->getResult(0);
  std::string name = emitter.bindValueName(result, prefix);
  return emitter.indent() << emitter.getCTypeName(result.getType(), op) << " "
                          << name << " = ";
}

bool emitNamedMath(OrvaneCEmitter &emitter, Operation *op,
                   const NamedFunction &functions) {
  // The result type decides, not the operands: an f32 `sqrt` is written as sqrtf(...), an f16 one
  // as hsqrt(...).
  StringRef function =
      op->getResult(0).getType().isF32() ? functions.f32 : functions.other;
  llvm::raw_ostream &os =
      startResultLine(emitter, op, op->getName().stripDialect());
  os << function << "(";
  emitter.printOperandNames(op->getOperands(), os);
  os << ");\n";
  return true;
}

bool emitMathUnary(OrvaneCEmitter &emitter, orvsimt::MathUnaryOp op) {
  // Copied into a std::string because the steps below replace the name repeatedly.
  std::string function = op.getFunction().str();
  if (!simt::checkIdentifier(op, "math function", function))
    return false;
  Type operandType = op.getA().getType();
  Type resultType = op.getResult().getType();
  llvm::raw_ostream &os = startResultLine(emitter, op, "math");
  std::string a = emitter.getSsaName(op.getA());

  if (function == "high_float")
    function = "__high2float";
  // The vector test looks at the result, whereas the half-precision test further down looks at the
  // operand. For example, "sqrt" with a short vector result becomes "h2sqrt" here.
  if (isa<orvsimt::SimtVectorType>(resultType)) {
    if (StringRef paired = lookupSimtUnaryVectorFunction(function);
        !paired.empty())
      function = paired.str();
    bool bf16 = isBFloat16Vector(operandType);
    // Neither name is in the unary table, so both arrive here unchanged, and the operand's element
    // type selects the spelling.
    if (function == "high")
      function = bf16 ? "__high2bfloat162" : "__high2half2";
    else if (function == "low")
      function = bf16 ? "__low2bfloat162" : "__low2half2";
  }
  // These renamings apply to scalars and vectors alike; a name already replaced by its paired form
  // matches no case and passes through.
  function = llvm::StringSwitch<std::string>(function)
                 .Case("brev", "__brev")
                 .Case("clz", "__clz")
                 .Case("ffs", "__ffs")
                 .Case("popc", "__popc")
                 .Case("nan", "nanf")
                 .Case("saturate", "__saturatef")
                 .Default(function);
  // Tests the operand because a predicate such as "isnan" need not have a half-precision result.
  // The step must precede the operator choice below: "neg" on f16 turns into "__hneg" here and is
  // then written as a call.
  if (isHalfPrecision(operandType))
    function = llvm::StringSwitch<std::string>(function)
                   .Case("isnan", "__hisnan")
                   .Case("isinf", "__hisinf")
                   .Case("rintf", "hrint")
                   .Case("neg", "__hneg")
                   .Default(function);

  // "neg" survives to this point when the result is no short vector and the operand is not half
  // precision, so an f32 operand x gives "-x". The bit functions are matched by their renamed
  // spelling, which also covers an operation that names "__brev" or "__popc" directly; their
  // argument is cast to uint32_t.
  if (function == "neg")
    os << "-" << a;
  else if (function == "hrcp" && resultType.isF32())
    os << "1.0f / " << a;
  else if (function == "__brev" || function == "__popc")
    os << function << "(static_cast<uint32_t>(" << a << "))";
  else
    os << function << "(" << a << ")";
  os << ";\n";
  return true;
}

/// The "mulhi" intrinsic for operands of type `type`.
StringRef getMulHiFunction(Type type) {
  // Signless integers count as signed, since isUnsigned holds just for explicitly unsigned types:
  // ui64 gives "__umul64hi", i64 "__mul64hi", i32 "__mulhi". A type that is not an integer also
  // ends at "__mulhi".
  auto integer = dyn_cast<IntegerType>(type);
  bool isUnsigned = integer && integer.isUnsigned();
  if (integer && integer.getWidth() == 64)
    return isUnsigned ? "__umul64hi" : "__mul64hi";
  return isUnsigned ? "__umulhi" : "__mulhi";
}

bool emitMathBinary(OrvaneCEmitter &emitter, orvsimt::MathBinaryOp op) {
  std::string function = op.getFunction().str();
  if (!simt::checkIdentifier(op, "math function", function))
    return false;
  Type operandType = op.getA().getType();
  Type resultType = op.getResult().getType();
  std::string a = emitter.getSsaName(op.getA());
  std::string b = emitter.getSsaName(op.getB());
  std::string call = "(" + a + ", " + b + ")";

  // 2. Mask comparisons.
  StringRef text = function;
  // `text` views the buffer of `function`, so it must not be read once `function` is reassigned.
  // Trace: "lt_mask" loses five characters, "lt" is looked up, and the name becomes
  // "__hltux2_mask". An unknown stem leaves the name as it was.
  if (text.size() >= 5 && text.ends_with("_mask"))
    if (StringRef mask = lookupSimtMaskFunction(text.drop_back(5));
        !mask.empty())
      function = mask.str();
  // 3. Paired-half names on short vectors.
  if (isa<orvsimt::SimtVectorType>(operandType)) {
    // A mask name from the step above is no key of this table, so it passes through untouched.
    if (StringRef paired = lookupSimtBinaryVectorFunction(function);
        !paired.empty())
      function = paired.str();
    bool bf16 = isBFloat16Vector(operandType);
    if (function == "highs")
      function = bf16 ? "__highs2bfloat162" : "__highs2half2";
    else if (function == "lows")
      function = bf16 ? "__lows2bfloat162" : "__lows2half2";
  }
  // 4. The stem before the first "__".
  std::string stem = StringRef(function).split("__").first.str();

  // 5. Functions written as they are.
  if (function == "normf" || function == "rnormf") {
    startResultLine(emitter, op, "math") << function << call << ";\n";
    return true;
  }
  // 6. Renamings; "mul_cast" is a C multiplication.
  if (function == "mul_cast") {
    // The cast encloses the whole product, so the multiplication itself is carried out in the type
    // C gives the two operands, and the result is converted afterwards.
    std::string type = emitter.getCTypeName(resultType, op);
    startResultLine(emitter, op, "math")
        << "(" << type << ")(" << a << " * " << b << ");\n";
    return true;
  }
  // "mulhi" is handled apart from the switch because its name depends on width and signedness of
  // the operands.
  if (function == "mulhi")
    function = getMulHiFunction(operandType).str();
  else
    function = llvm::StringSwitch<std::string>(function)
                   .Case("mul64hi", "__mul64hi")
                   .Case("hadd", "__hadd")
                   .Case("hradd", "__rhadd")
                   .Case("byte_perm", "__byte_perm")
                   .Case("mul24", "__mul24")
                   .Case("fdivide", "fdividef")
                   .Default(function);
  // 7. Half-precision minimum and maximum.
  if (!resultType.isF32()) {
    // Has to follow the renamings above and precede the half-precision step, whose default keeps
    // "__hmax" and "__hmin" as they are.
    if (function == "fmaxf")
      function = "__hmax";
    else if (function == "fminf")
      function = "__hmin";
  }
  // 8. Half-precision arithmetic and comparisons.
  bool half = isHalfPrecision(operandType);
  if (half) {
    // Arithmetic is matched by stem, so any suffix after "__" is dropped: "add" and "add__x" both
    // give "__hadd". Comparisons are matched by the full name, and a name found in neither switch
    // is kept.
    std::string renamed = llvm::StringSwitch<std::string>(stem)
                              .Case("add", "__hadd")
                              .Case("sub", "__hsub")
                              .Case("mul", "__hmul")
                              .Case("div", "__hdiv")
                              .Default("");
    if (renamed.empty())
      renamed = llvm::StringSwitch<std::string>(function)
                    .Case("eq", "__heq")
                    .Case("ne", "__hne")
                    .Case("le", "__hle")
                    .Case("ge", "__hge")
                    .Case("lt", "__hlt")
                    .Case("gt", "__hgt")
                    .Default(function);
    function = renamed;
  }
  // 9. to 11. C operators for scalar comparisons and arithmetic.
  llvm::raw_ostream &os = startResultLine(emitter, op, "math");
  // Both stay empty for a short vector result or half-precision operands, which sends those cases
  // to the plain call at the end.
  StringRef comparison, arithmetic;
  if (!isa<orvsimt::SimtVectorType>(resultType) && !half) {
    // At most one of the two switches can match, as a full name such as "lt" is its own stem and
    // no arithmetic one. With i32 operands a and b, "lt" gives "a < b" and "add" gives "a + b"; a
    // name such as "atan2f" gives "atan2f(a, b)".
    comparison = llvm::StringSwitch<StringRef>(function)
                     .Case("eq", "==")
                     .Case("ne", "!=")
                     .Case("le", "<=")
                     .Case("ge", ">=")
                     .Case("lt", "<")
                     .Case("gt", ">")
                     .Default("");
    arithmetic = llvm::StringSwitch<StringRef>(stem)
                     .Case("add", "+")
                     .Case("sub", "-")
                     .Case("mul", "*")
                     .Case("div", "/")
                     .Default("");
  }
  if (!comparison.empty())
    os << a << " " << comparison << " " << b;
  else if (!arithmetic.empty())
    os << a << " " << arithmetic << " " << b;
  else
    os << function << call;
  os << ";\n";
  return true;
}

bool emitMathTernary(OrvaneCEmitter &emitter, orvsimt::MathTernaryOp op) {
  std::string function = op.getFunction().str();
  if (!simt::checkIdentifier(op, "math function", function))
    return false;
  Type resultType = op.getResult().getType();
  // The first three names are replaced whatever the result type; the "fma2" family and "cmadd"
  // change on short vectors alone.
  if (function == "byte_perm")
    function = "__byte_perm";
  else if (function == "sad")
    function = "__sad";
  else if (function == "fma_relu")
    function = "__hfma_relu";
  else if (isa<orvsimt::SimtVectorType>(resultType))
    function = llvm::StringSwitch<std::string>(function)
                   .Case("fma2", "__hfmax2")
                   .Case("fma2_relu", "__hfmax2_relu")
                   .Case("cmadd", "__hcmadd")
                   .Default(function);
  // Sees the name left by the chain above, none of whose replacements is "fmaf", so it acts on
  // that name as the operation gave it.
  if (!resultType.isF32() && function == "fmaf")
    function = "__hfma";
  llvm::raw_ostream &os = startResultLine(emitter, op, "math");
  os << function << "(";
  emitter.printOperandNames(op->getOperands(), os);
  os << ");\n";
  return true;
}

bool emitMathQuaternary(OrvaneCEmitter &emitter,
                        orvsimt::MathQuaternaryOp op) {
  // No renaming here, so a view of the operation's own string is enough and the name is written
  // exactly as given.
  StringRef function = op.getFunction();
  if (!simt::checkIdentifier(op, "math function", function))
    return false;
  llvm::raw_ostream &os = startResultLine(emitter, op, "math4");
  os << function << "(";
  emitter.printOperandNames(op->getOperands(), os);
  os << ");\n";
  return true;
}

bool emitMathMulti(OrvaneCEmitter &emitter, orvsimt::MathMultiOp op) {
  StringRef function = op.getFunction();
  if (!simt::checkIdentifier(op, "math function", function))
    return false;
  // Checked before any binding, because the code below reads results 0 and 1 without a further
  // test.
  if (op.getNumResults() != 2) {
    op.emitOpError("math_multi currently requires two results");
    return false;
  }
  // Both variables are declared without a value on a line of their own, since the call that
  // follows fills the second, and for the sincos functions the first too, through its address.
  std::string first = emitter.bindValueName(op.getResult(0), "math0");
  std::string second = emitter.bindValueName(op.getResult(1), "math1");
  emitter.indent() << emitter.getCTypeName(op.getResult(0).getType(), op) << " "
                   << first << "; "
                   << emitter.getCTypeName(op.getResult(1).getType(), op) << " "
                   << second << ";\n";
  llvm::raw_ostream &os = emitter.indent();
  // These functions return nothing and store both results through pointers: "sincosf(x, &s, &c);"
  // with s the first result and c the second.
  if (function == "sincosf" || function == "sincospif") {
    os << function << "(" << simt::operandName(emitter, op, 0) << ", &"
       << first << ", &" << second << ");\n";
    return true;
  }
  // ldexpf has a single result, so the second one is simply set to the exponent operand: for x and
  // e the line reads "r0 = ldexpf(x, e); r1 = e;".
  if (function == "ldexp") {
    std::string exponent = simt::operandName(emitter, op, 1);
    os << first << " = ldexpf(" << simt::operandName(emitter, op, 0) << ", "
       << exponent << "); " << second << " = " << exponent << ";\n";
    return true;
  }
  StringRef called = llvm::StringSwitch<StringRef>(function)
                         .Case("frexp", "frexpf")
                         .Case("modf", "modff")
                         .Case("remquo", "remquof")
                         .Default(function);
  // The remaining functions return the first result and store the second through a trailing
  // pointer, so "frexp" on x becomes "r0 = frexpf(x, &r1);".
  os << first << " = " << called << "(";
  emitter.printOperandNames(op->getOperands(), os);
  os << ", &" << second << ");\n";
  return true;
}
} // namespace

bool OrvaneCEmitter::emitSimtMathForm(Operation *op) {
  // Tried first so that the fixed-name operations, which carry no function string, never reach the
  // switch below, where they would be rejected as unsupported.
  if (std::optional<NamedFunction> named = getNamedFunction(op))
    return emitNamedMath(*this, op, *named);
  return llvm::TypeSwitch<Operation *, bool>(op)
      .Case([&](orvsimt::MathUnaryOp math) {
        return emitMathUnary(*this, math);
      })
      .Case([&](orvsimt::MathBinaryOp math) {
        return emitMathBinary(*this, math);
      })
      .Case([&](orvsimt::MathTernaryOp math) {
        return emitMathTernary(*this, math);
      })
      .Case([&](orvsimt::MathQuaternaryOp math) {
        return emitMathQuaternary(*this, math);
      })
      .Case([&](orvsimt::MathMultiOp math) {
        return emitMathMulti(*this, math);
      })
      .Default([](Operation *other) { return simt::rejectOperation(other); });
}
