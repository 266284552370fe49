//===- TestCrossCoreCounterModel.cpp - running a kernel's counters, locks -===//
//
// --test-velkir-cross-core-counter-model: an executable model of the
// cross-core counters of a lowered, split mixed kernel. For every kernel
// group it runs the `aic` function as the cube process and the `aiv`
// function once per vector sub-block (sub-block id 0 and 1, block count 1)
// as separate processes over the counters, and prints one verdict line per
// row of argument values:
//
//   row @<group> %argN=<v> ...: ok
//   row @<group> %argN=<v> ...: <deadlock|unbalanced|stale read|
//                                uninitialized read|unordered write|
//                                error>[, ...]
//     <one indented line per finding>
//
// The option `args="N=v,v,...;M=v,..."` gives the values of the integer
// arguments N, M, ...; every combination is one row. An integer argument
// without values is an error.
//
// Counters. A counter is a queue of tokens per direction, flag and vector
// sub-block. A cube endpoint on id c < 16 talks to sub-block 0, on c + 16 to
// sub-block 1; a vector endpoint on id c talks to the cube from its own
// sub-block. `sync_intra_arrive` appends a token, `sync_intra_wait` takes
// the oldest one and blocks while there is none. Every counter starts empty
// and must be empty again when all processes have ended. Each counter has one
// arriving and one waiting process, so the n-th wait always takes the n-th
// arrival: the verdicts do not depend on the schedule.
//
// Happens-before. Each process keeps a vector clock; a token carries the
// clock of its arrival and a wait joins it. Program order within a process
// counts as ordered (the PIPE synchronization of one core is checked
// elsewhere).
//
// Data. On-chip accesses are taken from the target effect model. A buffer is
// its memory (UB per sub-block: the cube's L0C -> UB copy names the
// sub-block; L1 shared) and byte range: the `velkir.byte_offset` of its
// allocation (found through views and the `arith.select` of buffers a
// double buffer chooses with, decided by the process's values), plus the
// byte offsets of `orvscalar.bitcast_memref` views and the element offset
// beside the memref operand, over the accessed memref's bytes (the bursts
// of a GM <-> UB copy, one element of a SIMT access). An `orvsimt.vf` runs
// once per thread; its accesses are the union of its threads' bytes, issued
// as one instruction. Each access has
// a position in the common source program: the enclosing loops (by location)
// with their iteration numbers, then the location of the operation. Every read
// must happen after the last write before it in that order and before every
// write after it; writes are ordered among themselves the same way, and two
// processes writing at the same position must be ordered one way or the other.
// A sub-block's UB read that one wait handed the data it reads is also stale
// when a later wait handed it a cube store into the same bytes that wrote
// only the other sub-block's UB.
//
// --test-velkir-buffer-lock-model: the same interpreter run as a model of
// the Buffer locks of one core. Each function of a lowered kernel (the cube
// function, the vector function once per sub-block) is a scalar process
// that issues its instructions, in program order, to the PIPEs that run
// them; every PIPE then runs what it was issued in order, concurrently with
// the others. The option and the verdict lines are those of the counter
// model, with the kinds
//
//   unordered access | deadlock | lock left held | event left set |
//   lock misuse | error
//
// Locks. `get_buf` and `release_buf` (vector and cube) on a PIPE and a
// Buffer ID: the gets of one ID are granted in the order they were issued,
// each once the release of the get before it has run; a release runs on the
// PIPE that holds the ID. A release joins the releasing PIPE's clock into
// the ID, the next get joins it into the acquiring PIPE. `sync_notify` and
// `sync_wait` of one (source PIPE, destination PIPE, event) are a queue of
// tokens as a counter is; `sync_pipe` on all PIPEs joins every PIPE; a
// barrier on one PIPE, which runs in order anyway, and the cross-core
// counters (the counter model's part) order nothing here.
//
// Data. Accesses are placed as in the counter model, a VF's on the vector
// PIPE. Two accesses of one process on different PIPEs to overlapping bytes,
// one of them a write, must be ordered the way they were issued.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "transforms/sync/verify/TargetEffects.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Interfaces/ViewLikeInterface.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassRegistry.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr unsigned kProcesses = 3;
/// The orvenum Pipe values (0 to 20) and one more.
constexpr unsigned kPipes = 22;
constexpr uint64_t kStepLimit = 2000000;
/// The threads of one warp of a SIMT VF.
constexpr int64_t kWarpLanes = 32;
/// Per process in the counter model, per PIPE of one process in the lock
/// model.
using Clock = std::array<uint64_t, kPipes>;

const char *processName(unsigned process) {
  static const char *names[] = {"cube", "aiv0", "aiv1"};
  return names[process];
}

/// The first file position of `loc`, as (line, column); (0, 0) when none.
std::pair<unsigned, unsigned> positionOf(Location loc) {
  std::pair<unsigned, unsigned> result{0, 0};
  loc->walk([&](Location inner) {
    if (auto file = dyn_cast<FileLineColLoc>(inner)) {
      result = {file.getLine(), file.getColumn()};
      return WalkResult::interrupt();
    }
    return WalkResult::advance();
  });
  return result;
}

/// A position in the common source program.
struct SourceKey {
  SmallVector<std::pair<std::pair<unsigned, unsigned>, uint64_t>, 3> loops;
  std::pair<unsigned, unsigned> op;

  std::string str() const {
    std::string text = "line " + std::to_string(op.first);
    if (!loops.empty()) {
      text += " iteration (";
      for (auto [i, loop] : llvm::enumerate(loops))
        text += (i ? "," : "") + std::to_string(loop.second);
      text += ")";
    }
    return text;
  }
};

/// -1, 0 or 1 as `a` comes before, at or after `b`.
int compareKeys(const SourceKey &a, const SourceKey &b) {
  size_t common = std::min(a.loops.size(), b.loops.size());
  for (size_t i = 0; i <= common; ++i) {
    auto posA = i < a.loops.size() ? a.loops[i].first : a.op;
    auto posB = i < b.loops.size() ? b.loops[i].first : b.op;
    bool loopA = i < a.loops.size(), loopB = i < b.loops.size();
    if (loopA && loopB && posA == posB) {
      if (a.loops[i].second != b.loops[i].second)
        return a.loops[i].second < b.loops[i].second ? -1 : 1;
      continue;
    }
    if (posA != posB)
      return posA < posB ? -1 : 1;
    return 0;
  }
  return 0;
}

/// One on-chip access that ran.
struct AccessEvent {
  unsigned process;
  /// The PIPE that runs it (lock model).
  unsigned pipe = 0;
  Operation *op;
  bool write;
  int64_t space;
  int64_t bank;
  int64_t begin, end;
  SourceKey key;
  Clock clock;
};

bool happensBefore(const AccessEvent &a, const AccessEvent &b) {
  return a.clock[a.process] <= b.clock[a.process];
}

bool overlaps(const AccessEvent &a, const AccessEvent &b) {
  return a.space == b.space && a.bank == b.bank && a.begin < b.end &&
         b.begin < a.end;
}

struct Frame {
  Operation *owner;
  Block *block;
  Block::iterator it;
  unsigned regionIndex = 0;
  int64_t iv = 0, ub = 0, step = 0;
  uint64_t iteration = 0;
};

struct Process {
  unsigned id;
  int64_t subBlock;
  SmallVector<Frame> frames;
  DenseMap<Value, Attribute> env;
  /// The value a memref block argument or region result stands for now.
  DenseMap<Value, Value> aliases;
  Clock clock{};
  bool done = false;
  /// The thread of the SIMT VF that runs.
  int64_t thread = 0, threads = 1;
};

/// The direction (true: cube to vector), flag and sub-block of a counter.
using ChannelKey = std::tuple<bool, int64_t, int64_t>;

/// One instruction a process issued to a PIPE (lock model).
struct Issued {
  enum Kind { Access, Get, Release, Notify, Wait, Barrier } kind;
  unsigned pipe;
  Operation *op;
  SourceKey key;
  /// The Buffer ID of a get or release, the event of a notify or wait.
  int64_t id = 0;
  /// The other PIPE of a notify (destination) or wait (source).
  unsigned peer = 0;
  /// The access (index into the accesses), the ticket of a get.
  size_t index = 0;
};

class CounterModel {
public:
  CounterModel(func::FuncOp cube, func::FuncOp vector,
               const std::map<unsigned, int64_t> &arguments,
               bool lockModel = false)
      : cube(cube), vector(vector), arguments(arguments), lockModel(lockModel) {
  }

  /// Runs the row; fills the verdict kinds and findings.
  void run();

  SmallVector<std::string> kinds;
  SmallVector<std::string> findings;

private:
  func::FuncOp cube, vector;
  const std::map<unsigned, int64_t> &arguments;
  Process processes[kProcesses];
  std::map<ChannelKey, std::deque<Clock>> channels;
  std::vector<AccessEvent> accesses;
  /// Per vector process, the cube's clock after each of its waits.
  SmallVector<uint64_t> handed[kProcesses];
  /// The lock model: instead of counters, what each process issued.
  bool lockModel;
  SmallVector<Issued> issued[kProcesses];

  void report(StringRef kind, const Twine &finding) {
    if (!llvm::is_contained(kinds, kind))
      kinds.push_back(kind.str());
    findings.push_back(finding.str());
  }

  bool start(Process &process, func::FuncOp function);
  /// Advances `process` by one operation: 1 progressed, 0 blocked, -1 error.
  int step(Process &process);
  int enter(Process &process, Operation *owner, unsigned regionIndex,
            ArrayRef<Attribute> attrs);
  int finishRegion(Process &process, Operation *terminator);
  int execute(Process &process, Operation *op);
  std::optional<int64_t> integer(Process &process, Value value);
  /// The allocation behind `memref`; `viewOffset` gets the byte offset of
  /// `memref` in it, none when a view on the way has no static offset.
  Operation *allocationOf(Process &process, Value memref,
                          std::optional<int64_t> &viewOffset);
  /// The bytes [begin, end) of `memref` that `op` touches, relative to the
  /// first byte of `memref`; `end` none: to the end of `memref`.
  std::optional<std::pair<int64_t, std::optional<int64_t>>>
  windowOf(Process &process, Operation *op, Value memref, int64_t elementBytes);
  Attribute valueOf(Process &process, Value value) {
    return process.env.lookup(value);
  }
  /// Binds each memref of `targets` to what the value of `sources` beside
  /// it stands for.
  void bind(Process &process, ValueRange targets, ValueRange sources) {
    SmallVector<std::pair<Value, Value>> bound;
    for (auto [target, source] : llvm::zip(targets, sources))
      if (isa<MemRefType>(target.getType()))
        bound.push_back({target, process.aliases.lookup(source)
                                     ? process.aliases.lookup(source)
                                     : source});
    for (auto [target, source] : bound)
      process.aliases[target] = source;
  }
  bool recordAccesses(Process &process, Operation *op);
  bool recordAccess(Process &process, Operation *op, Operation *inner,
                    Value memref, bool write, int64_t bank, unsigned pipe);
  /// Records an access of `op` to the bytes [begin, end) of a memory, at
  /// the process's clock and position (and issues it in the lock model).
  void addAccess(Process &process, Operation *op, bool write, int64_t space,
                 int64_t bank, int64_t begin, int64_t end, unsigned pipe);
  /// Runs a SIMT VF once per thread; its accesses are recorded as the union
  /// of the threads' bytes, on the vector PIPE.
  int runSimtVf(Process &process, orvsimt::VfOp vf);
  /// While a SIMT VF runs: the byte ranges its threads touched, per (space,
  /// bank, write).
  bool inSimtVf = false;
  std::map<std::tuple<int64_t, int64_t, bool>,
           SmallVector<std::pair<int64_t, int64_t>>>
      simtBytes;
  uint64_t steps = 0;
  /// Issues a lock, event or barrier instruction to its PIPE: 1 issued, 0
  /// not one of these, -1 error.
  int issueLock(Process &process, Operation *op);
  void issue(Process &process, Issued::Kind kind, unsigned pipe, Operation *op,
             int64_t id = 0, unsigned peer = 0, size_t index = 0) {
    issued[process.id].push_back(
        {kind, pipe, op, keyOf(process, op), id, peer, index});
  }
  void runPipes(unsigned process);
  void checkPipeData();
  SourceKey keyOf(Process &process, Operation *op);
  void checkData();
  int error(Process &process, Operation *op, const Twine &message) {
    report("error", Twine(processName(process.id)) + " " +
                        op->getName().getStringRef() + " at line " +
                        Twine(positionOf(op->getLoc()).first) + ": " + message);
    return -1;
  }
};

bool CounterModel::start(Process &process, func::FuncOp function) {
  Block &entry = function.getBody().front();
  for (BlockArgument argument : entry.getArguments()) {
    Type type = argument.getType();
    if (!type.isIntOrIndex())
      continue;
    auto found = arguments.find(argument.getArgNumber());
    if (found == arguments.end()) {
      report("error", "integer argument %arg" + Twine(argument.getArgNumber()) +
                          " has no value");
      return false;
    }
    process.env[argument] = IntegerAttr::get(type, found->second);
  }
  process.frames.push_back({function, &entry, entry.begin()});
  return true;
}

std::optional<int64_t> CounterModel::integer(Process &process, Value value) {
  if (auto attr = dyn_cast_or_null<IntegerAttr>(valueOf(process, value))) {
    if (attr.getType().isInteger(1))
      return attr.getValue().getBoolValue() ? 1 : 0;
    return attr.getValue().getSExtValue();
  }
  return std::nullopt;
}

SourceKey CounterModel::keyOf(Process &process, Operation *op) {
  SourceKey key;
  for (Frame &frame : process.frames)
    if (isa<scf::ForOp, scf::WhileOp>(frame.owner))
      key.loops.push_back({positionOf(frame.owner->getLoc()), frame.iteration});
  key.op = positionOf(op->getLoc());
  return key;
}

/// The allocation behind `memref` in `process`, through views,
/// vector-function arguments and `arith.select`s of buffers (decided by the
/// process's values).
Operation *CounterModel::allocationOf(Process &process, Value memref,
                                      std::optional<int64_t> &viewOffset) {
  viewOffset = 0;
  for (unsigned depth = 0; depth < 32; ++depth) {
    if (Value alias = process.aliases.lookup(memref))
      memref = alias;
    if (auto argument = dyn_cast<BlockArgument>(memref)) {
      Operation *vf = argument.getOwner()->getParentOp();
      if (!isa_and_nonnull<orvvec::VfOp, orvsimt::VfOp>(vf) ||
          argument.getArgNumber() >= vf->getNumOperands())
        return nullptr;
      memref = vf->getOperand(argument.getArgNumber());
      continue;
    }
    Operation *def = memref.getDefiningOp();
    if (isa<memref::AllocOp, memref::AllocaOp, orvscalar::BindLocalPtrOp>(def))
      return def;
    if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
      std::optional<int64_t> condition =
          integer(process, select.getCondition());
      if (!condition)
        return nullptr;
      memref = *condition ? select.getTrueValue() : select.getFalseValue();
      continue;
    }
    if (auto bitcast = dyn_cast_or_null<orvscalar::BitcastMemRefOp>(def)) {
      if (viewOffset)
        *viewOffset += bitcast.getByteOffset();
      memref = bitcast.getInput();
      continue;
    }
    auto view = dyn_cast_or_null<ViewLikeOpInterface>(def);
    if (!view)
      return nullptr;
    // A view whose offset the model does not read: measured as its whole
    // allocation.
    viewOffset.reset();
    memref = view.getViewSource();
  }
  return nullptr;
}

std::optional<std::pair<int64_t, std::optional<int64_t>>>
CounterModel::windowOf(Process &process, Operation *op, Value memref,
                       int64_t elementBytes) {
  // The element offset stands right after its memref (`%m[%offset]`); a
  // memref given twice is measured whole.
  std::optional<unsigned> position;
  for (OpOperand &operand : op->getOpOperands())
    if (operand.get() == memref) {
      if (position)
        return std::make_pair(int64_t(0), std::optional<int64_t>());
      position = operand.getOperandNumber();
    }
  // Only a flat memref's offset is one element index.
  auto type = dyn_cast<MemRefType>(memref.getType());
  if (!type || type.getRank() != 1 || !type.getLayout().isIdentity())
    return std::make_pair(int64_t(0), std::optional<int64_t>());
  int64_t begin = 0;
  if (position && *position + 1 < op->getNumOperands() &&
      op->getOperand(*position + 1).getType().isIndex()) {
    std::optional<int64_t> element =
        integer(process, op->getOperand(*position + 1));
    if (!element)
      return std::nullopt;
    begin = *element * elementBytes;
  }
  // One element of a SIMT access.
  if (isa<orvsimt::LoadOp, orvsimt::StoreOp>(op))
    return std::make_pair(begin, std::optional<int64_t>(begin + elementBytes));
  // The UB side of a burst copy: `count` bursts of `length` bytes (and the
  // padding elements of a load) at a pitch of `stride` bytes.
  Value count, length, stride;
  int64_t padding = 0;
  if (auto copy = dyn_cast<orvvec::CopyGM2UBOp>(op);
      copy && copy.getDst() == memref) {
    count = copy.getP5();
    length = copy.getP6();
    stride = copy.getP8();
    std::optional<int64_t> left = integer(process, copy.getP9());
    std::optional<int64_t> right = integer(process, copy.getP10());
    if (!left || !right)
      return std::make_pair(begin, std::optional<int64_t>());
    padding = (*left + *right) * elementBytes;
  } else if (auto copy = dyn_cast<orvvec::CopyUB2GMOp>(op);
             copy && copy.getSrc() == memref) {
    count = copy.getP5();
    length = copy.getP6();
    stride = copy.getP8();
  }
  std::optional<int64_t> bursts =
      count ? integer(process, count) : std::nullopt;
  std::optional<int64_t> bytes =
      length ? integer(process, length) : std::nullopt;
  std::optional<int64_t> pitch =
      stride ? integer(process, stride) : std::nullopt;
  if (!bursts || !bytes || !pitch || *bursts <= 0 || *bytes < 0)
    return std::make_pair(begin, std::optional<int64_t>());
  int64_t row = *bytes + padding;
  return std::make_pair(
      begin, std::optional<int64_t>(
                 begin + (*bursts - 1) * std::max(*pitch, row) + row));
}

bool CounterModel::recordAccess(Process &process, Operation *op,
                                Operation *inner, Value memref, bool write,
                                int64_t bank, unsigned pipe) {
  auto type = dyn_cast<MemRefType>(memref.getType());
  std::optional<int64_t> viewOffset;
  Operation *alloc = allocationOf(process, memref, viewOffset);
  std::optional<int64_t> offset;
  if (isa_and_nonnull<orvscalar::BindLocalPtrOp>(alloc))
    // A carried tile is bound at the byte address the loop carries.
    offset = integer(process, alloc->getOperand(0));
  else if (auto attr =
               alloc ? alloc->getAttrOfType<IntegerAttr>(attr::kByteOffset)
                     : nullptr)
    offset = attr.getInt();
  std::optional<int64_t> space =
      type ? orvenum::getMemRefSpaceNumber(type) : std::nullopt;
  auto allocType =
      alloc ? dyn_cast<MemRefType>(alloc->getResult(0).getType()) : nullptr;
  auto bytesOf = [](MemRefType memrefType) -> std::optional<int64_t> {
    std::optional<unsigned> bits =
        getMemoryElementBitWidth(memrefType.getElementType());
    if (!memrefType.hasStaticShape() || !bits)
      return std::nullopt;
    return (memrefType.getNumElements() * *bits + 7) / 8;
  };
  std::optional<int64_t> allocBytes =
      allocType ? bytesOf(allocType) : std::nullopt;
  // An access the model cannot place would go unchecked.
  if (!offset || !space || !allocBytes) {
    error(process, op, "on-chip access to a buffer without a placed "
                       "allocation");
    return false;
  }
  // The accessed memref's bytes: from its view's offset over its type, or
  // the whole allocation where a view's offset is unknown; within them the
  // bytes the instruction touches.
  int64_t begin = *offset, end = *offset + *allocBytes;
  std::optional<unsigned> bits =
      getMemoryElementBitWidth(type.getElementType());
  int64_t elementBytes = bits ? std::max<int64_t>(1, (*bits + 7) / 8) : 1;
  if (viewOffset) {
    begin += *viewOffset;
    if (std::optional<int64_t> bytes = bytesOf(type))
      end = begin + *bytes;
    // An offset the model does not know (one computed in an SIMD VF, which
    // runs as one instruction) leaves the whole memref.
    if (auto window = windowOf(process, inner, memref, elementBytes)) {
      int64_t base = begin;
      begin = base + window->first;
      if (window->second)
        end = base + *window->second;
      end = std::max(end, begin + elementBytes);
    }
  }
  // Only UB belongs to one sub-block; every other memory is one per block.
  int64_t memoryBank = *space == orvenum::memref_space::kUB ? bank : 0;
  if (inSimtVf) {
    simtBytes[{*space, memoryBank, write}].push_back({begin, end});
    return true;
  }
  addAccess(process, op, write, *space, memoryBank, begin, end, pipe);
  return true;
}

void CounterModel::addAccess(Process &process, Operation *op, bool write,
                             int64_t space, int64_t bank, int64_t begin,
                             int64_t end, unsigned pipe) {
  AccessEvent event;
  event.process = process.id;
  event.op = op;
  event.write = write;
  event.space = space;
  event.bank = bank;
  event.begin = begin;
  event.end = end;
  event.key = keyOf(process, op);
  event.clock = process.clock;
  event.pipe = pipe;
  if (lockModel)
    issue(process, Issued::Access, pipe, op, 0, 0, accesses.size());
  accesses.push_back(std::move(event));
}

bool CounterModel::recordAccesses(Process &process, Operation *op) {
  int64_t bank = process.subBlock;
  bool bothBanks = false;
  if (auto copy = dyn_cast<orvcube::CopyL0C2UBOp>(op)) {
    std::optional<int64_t> id = integer(process, copy.getSubBlockId());
    if (!id) {
      error(process, op, "unknown sub-block");
      return false;
    }
    bank = *id;
    bothBanks = copy.getDualDstCtl() != 0;
  } else if (auto copy = dyn_cast<orvcube::CopyL12UBOp>(op)) {
    std::optional<int64_t> id = integer(process, copy.getSubBlockid());
    if (!id) {
      error(process, op, "unknown sub-block");
      return false;
    }
    bank = *id;
  }

  auto recordOp = [&](Operation *inner) {
    unsigned pipe = 0;
    FailureOr<std::optional<TargetInstructionEffects>> effects =
        getTargetInstructionEffects(inner);
    if (failed(effects)) {
      error(process, inner, "no target effect model");
      return false;
    }
    if (!*effects)
      return true;
    ++process.clock[process.id];
    // A VF runs on the vector PIPE as a whole.
    pipe = isa<orvvec::VfOp>(op) ? static_cast<unsigned>(orvenum::Pipe::v)
                                 : (*effects)->pipe;
    if (pipe >= kPipes) {
      error(process, inner, "unknown PIPE");
      return false;
    }
    for (const TargetAccess &access : (*effects)->accesses)
      for (int64_t b = bothBanks ? 0 : bank; b <= (bothBanks ? 1 : bank); ++b) {
        if (access.reads && !recordAccess(process, op, inner, access.resource,
                                          /*write=*/false, b, pipe))
          return false;
        if (access.writes && !recordAccess(process, op, inner, access.resource,
                                           /*write=*/true, b, pipe))
          return false;
      }
    return true;
  };
  if (isa<orvvec::VfOp>(op)) {
    WalkResult walk = op->walk([&](Operation *inner) {
      if (inner == op)
        return WalkResult::advance();
      return recordOp(inner) ? WalkResult::advance() : WalkResult::interrupt();
    });
    return !walk.wasInterrupted();
  }
  return recordOp(op);
}

int CounterModel::enter(Process &process, Operation *owner,
                        unsigned regionIndex, ArrayRef<Attribute> attrs) {
  Region &region = owner->getRegion(regionIndex);
  if (region.empty())
    return error(process, owner, "empty region");
  Block &block = region.front();
  if (block.getNumArguments() != attrs.size())
    return error(process, owner, "block arguments do not match");
  for (auto [argument, attr] : llvm::zip(block.getArguments(), attrs))
    process.env[argument] = attr;
  Frame &top = process.frames.back();
  if (top.owner == owner) {
    top.block = &block;
    top.it = block.begin();
    top.regionIndex = regionIndex;
    return 1;
  }
  process.frames.push_back({owner, &block, block.begin(), regionIndex});
  return 1;
}

int CounterModel::finishRegion(Process &process, Operation *terminator) {
  Frame &frame = process.frames.back();
  Operation *owner = frame.owner;
  SmallVector<Attribute> values;
  for (Value operand : terminator->getOperands())
    values.push_back(valueOf(process, operand));

  auto leave = [&](ArrayRef<Attribute> results) {
    for (auto [result, attr] : llvm::zip(owner->getResults(), results))
      process.env[result] = attr;
    process.frames.pop_back();
    if (!process.frames.empty())
      ++process.frames.back().it;
    return 1;
  };

  if (isa<func::FuncOp>(owner)) {
    process.frames.pop_back();
    process.done = true;
    return 1;
  }
  // A thread of a SIMT VF has ended; the VF runs the next one.
  if (isa<orvsimt::VfOp>(owner)) {
    process.frames.pop_back();
    return 1;
  }
  ValueRange operands = terminator->getOperands();
  if (isa<scf::IfOp>(owner)) {
    bind(process, owner->getResults(), operands);
    return leave(values);
  }
  if (auto loop = dyn_cast<scf::ForOp>(owner)) {
    frame.iv += frame.step;
    if (frame.iv >= frame.ub) {
      bind(process, owner->getResults(), operands);
      return leave(values);
    }
    bind(process, loop.getRegionIterArgs(), operands);
    ++frame.iteration;
    SmallVector<Attribute> args{
        IntegerAttr::get(loop.getInductionVar().getType(), frame.iv)};
    args.append(values.begin(), values.end());
    return enter(process, owner, 0, args);
  }
  if (auto loop = dyn_cast<scf::WhileOp>(owner)) {
    if (frame.regionIndex == 0) {
      std::optional<int64_t> condition =
          integer(process, terminator->getOperand(0));
      if (!condition)
        return error(process, terminator, "unknown loop condition");
      ArrayRef<Attribute> forwarded = ArrayRef<Attribute>(values).drop_front();
      if (!*condition) {
        bind(process, owner->getResults(), operands.drop_front());
        return leave(forwarded);
      }
      bind(process, loop.getAfterArguments(), operands.drop_front());
      return enter(process, owner, 1, forwarded);
    }
    bind(process, loop.getBeforeArguments(), operands);
    ++frame.iteration;
    return enter(process, owner, 0, values);
  }
  return error(process, owner, "unsupported region owner");
}

int CounterModel::execute(Process &process, Operation *op) {
  bool cubeSide = process.id == 0;
  auto advance = [&] {
    ++process.frames.back().it;
    return 1;
  };

  if (lockModel) {
    int lock = issueLock(process, op);
    if (lock < 0)
      return -1;
    if (lock > 0)
      return advance();
  }

  // Counters.
  bool waits = isa<orvcube::SyncIntraWaitOp, orvvec::SyncIntraWaitOp>(op);
  bool arrives = isa<orvcube::SyncIntraArriveOp, orvvec::SyncIntraArriveOp>(op);
  if (waits || arrives) {
    std::optional<int64_t> id = integer(process, op->getOperand(0));
    if (!id || *id < 0 || *id >= 32)
      return error(process, op, "unknown or out-of-range counter");
    int64_t flag = *id % 16;
    int64_t subBlock = cubeSide ? *id / 16 : process.subBlock;
    if (!cubeSide && *id >= 16)
      return error(process, op, "vector endpoint on a second-AIV counter");
    ChannelKey key{cubeSide == arrives, flag, subBlock};
    std::deque<Clock> &tokens = channels[key];
    if (arrives) {
      ++process.clock[process.id];
      tokens.push_back(process.clock);
      return advance();
    }
    if (tokens.empty())
      return 0;
    for (unsigned p = 0; p < kProcesses; ++p)
      process.clock[p] = std::max(process.clock[p], tokens.front()[p]);
    tokens.pop_front();
    if (!cubeSide)
      handed[process.id].push_back(process.clock[0]);
    ++process.clock[process.id];
    return advance();
  }

  // Control flow.
  if (auto branch = dyn_cast<scf::IfOp>(op)) {
    std::optional<int64_t> condition = integer(process, branch.getCondition());
    if (!condition)
      return error(process, op, "unknown condition");
    if (!*condition && branch.getElseRegion().empty())
      return advance();
    process.frames.push_back({op, nullptr, {}});
    return enter(process, op, *condition ? 0 : 1, {});
  }
  if (auto loop = dyn_cast<scf::ForOp>(op)) {
    std::optional<int64_t> lb = integer(process, loop.getLowerBound());
    std::optional<int64_t> ub = integer(process, loop.getUpperBound());
    std::optional<int64_t> step = integer(process, loop.getStep());
    if (!lb || !ub || !step || *step <= 0)
      return error(process, op, "unknown loop bounds");
    SmallVector<Attribute> inits;
    for (Value init : loop.getInitArgs())
      inits.push_back(valueOf(process, init));
    if (*lb >= *ub) {
      for (auto [result, attr] : llvm::zip(loop.getResults(), inits))
        process.env[result] = attr;
      bind(process, loop.getResults(), loop.getInitArgs());
      return advance();
    }
    bind(process, loop.getRegionIterArgs(), loop.getInitArgs());
    process.frames.push_back({op, nullptr, {}});
    Frame &frame = process.frames.back();
    frame.iv = *lb;
    frame.ub = *ub;
    frame.step = *step;
    SmallVector<Attribute> args{
        IntegerAttr::get(loop.getInductionVar().getType(), *lb)};
    args.append(inits);
    return enter(process, op, 0, args);
  }
  if (auto loop = dyn_cast<scf::WhileOp>(op)) {
    SmallVector<Attribute> inits;
    for (Value init : loop.getInits())
      inits.push_back(valueOf(process, init));
    bind(process, loop.getBeforeArguments(), loop.getInits());
    process.frames.push_back({op, nullptr, {}});
    return enter(process, op, 0, inits);
  }

  // Queries of the running core.
  if (isa<orvscalar::GetSubBlockIdOp>(op)) {
    process.env[op->getResult(0)] =
        IntegerAttr::get(op->getResult(0).getType(), process.subBlock);
    return advance();
  }
  if (isa<orvscalar::GetBlockIdxOp>(op) || isa<orvscalar::GetBlockNumOp>(op) ||
      isa<orvscalar::GetSubBlockDimOp>(op)) {
    int64_t value = isa<orvscalar::GetBlockIdxOp>(op)   ? 0
                    : isa<orvscalar::GetBlockNumOp>(op) ? 1
                                                        : 2;
    process.env[op->getResult(0)] =
        IntegerAttr::get(op->getResult(0).getType(), value);
    return advance();
  }

  if (auto vf = dyn_cast<orvsimt::VfOp>(op))
    return runSimtVf(process, vf);
  if (isa<orvsimt::LaneIdOp>(op)) {
    process.env[op->getResult(0)] = IntegerAttr::get(
        op->getResult(0).getType(), process.thread % kWarpLanes);
    return advance();
  }
  if (isa<orvsimt::ThreadIdxOp, orvsimt::ThreadDimOp>(op)) {
    auto axis = op->getAttrOfType<StringAttr>("axis");
    if (!axis || !llvm::is_contained({"x", "y", "z"}, axis.getValue()))
      return error(process, op, "unknown thread axis");
    // The threads of a VF run along x.
    bool x = axis.getValue() == "x";
    int64_t value = isa<orvsimt::ThreadIdxOp>(op) ? (x ? process.thread : 0)
                                                  : (x ? process.threads : 1);
    process.env[op->getResult(0)] =
        IntegerAttr::get(op->getResult(0).getType(), value);
    return advance();
  }

  // A region the model does not run could hide counters and accesses.
  if (op->getNumRegions() != 0 && !isa<orvvec::VfOp>(op))
    return error(process, op, "unsupported region operation");

  // On-chip accesses.
  if (!recordAccesses(process, op))
    return -1;

  // Scalar arithmetic, by folding.
  if (op->getNumResults() != 0 && op->getNumRegions() == 0) {
    SmallVector<Attribute> operands;
    for (Value operand : op->getOperands())
      operands.push_back(valueOf(process, operand));
    SmallVector<OpFoldResult> results;
    if (succeeded(op->fold(operands, results)) &&
        results.size() == op->getNumResults()) {
      for (auto [result, folded] : llvm::zip(op->getResults(), results)) {
        if (auto attr = dyn_cast<Attribute>(folded))
          process.env[result] = attr;
        else
          process.env[result] = valueOf(process, cast<Value>(folded));
      }
    }
  }
  return advance();
}

int CounterModel::runSimtVf(Process &process, orvsimt::VfOp vf) {
  Block &body = vf.getBody().front();
  if (vf.getThreads() <= 0 || body.getNumArguments() != vf->getNumOperands())
    return error(process, vf, "unsupported SIMT VF");
  size_t depth = process.frames.size();
  inSimtVf = true;
  simtBytes.clear();
  process.threads = vf.getThreads();
  for (int64_t thread = 0; thread < process.threads; ++thread) {
    process.thread = thread;
    for (auto [argument, input] :
         llvm::zip(body.getArguments(), vf->getOperands()))
      process.env[argument] = valueOf(process, input);
    bind(process, body.getArguments(), vf->getOperands());
    process.frames.push_back({vf, &body, body.begin()});
    while (process.frames.size() > depth) {
      int result = step(process);
      if (result == 0)
        result = error(process, vf, "a thread blocks in a SIMT VF");
      if (result > 0 && ++steps > kStepLimit) {
        report("error", "step limit reached");
        result = -1;
      }
      if (result < 0) {
        inSimtVf = false;
        return -1;
      }
    }
  }
  inSimtVf = false;
  process.thread = 0;
  process.threads = 1;
  // The VF issues its accesses to the vector PIPE as one instruction: the
  // union of its threads' bytes, in disjoint ranges.
  ++process.clock[process.id];
  unsigned pipe = static_cast<unsigned>(orvenum::Pipe::v);
  for (auto &[key, ranges] : simtBytes) {
    auto [space, bank, write] = key;
    llvm::sort(ranges);
    SmallVector<std::pair<int64_t, int64_t>> merged;
    for (auto range : ranges) {
      if (!merged.empty() && range.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, range.second);
      else
        merged.push_back(range);
    }
    for (auto [begin, end] : merged)
      addAccess(process, vf, write, space, bank, begin, end, pipe);
  }
  simtBytes.clear();
  ++process.frames.back().it;
  return 1;
}

int CounterModel::issueLock(Process &process, Operation *op) {
  auto pipeOf = [](orvenum::Pipe pipe) { return static_cast<unsigned>(pipe); };
  auto lock = [&](Issued::Kind kind, orvenum::Pipe pipe) {
    std::optional<int64_t> id = integer(process, op->getOperand(0));
    if (!id)
      return error(process, op, "unknown Buffer ID");
    if (pipeOf(pipe) >= kPipes)
      return error(process, op, "unknown PIPE");
    issue(process, kind, pipeOf(pipe), op, *id);
    return 1;
  };
  if (auto get = dyn_cast<orvvec::GetBufOp>(op))
    return lock(Issued::Get, get.getPipe());
  if (auto get = dyn_cast<orvcube::GetBufOp>(op))
    return lock(Issued::Get, get.getPipe());
  if (auto release = dyn_cast<orvvec::ReleaseBufOp>(op))
    return lock(Issued::Release, release.getPipe());
  if (auto release = dyn_cast<orvcube::ReleaseBufOp>(op))
    return lock(Issued::Release, release.getPipe());
  auto event = [&](Issued::Kind kind, uint32_t src, uint32_t dst, uint32_t id) {
    if (src >= kPipes || dst >= kPipes)
      return error(process, op, "unknown PIPE");
    // The token is set on the source PIPE and taken on the destination.
    if (kind == Issued::Notify)
      issue(process, kind, src, op, id, dst);
    else
      issue(process, kind, dst, op, id, src);
    return 1;
  };
  if (auto notify = dyn_cast<orvvec::SyncNotifyOp>(op))
    return event(Issued::Notify, notify.getSrcPipe(), notify.getDstPipe(),
                 notify.getEventId());
  if (auto notify = dyn_cast<orvcube::CubeSyncNotifyOp>(op))
    return event(Issued::Notify, notify.getSrcPipe(), notify.getDstPipe(),
                 notify.getEventId());
  if (auto wait = dyn_cast<orvvec::SyncWaitOp>(op))
    return event(Issued::Wait, wait.getSrcPipe(), wait.getDstPipe(),
                 wait.getEventId());
  if (auto wait = dyn_cast<orvcube::CubeSyncWaitOp>(op))
    return event(Issued::Wait, wait.getSrcPipe(), wait.getDstPipe(),
                 wait.getEventId());
  std::optional<orvenum::Pipe> barrier;
  if (auto sync = dyn_cast<orvvec::SyncPipeOp>(op))
    barrier = sync.getPipe();
  if (auto sync = dyn_cast<orvcube::SyncPipeOp>(op))
    barrier = sync.getPipe();
  if (barrier) {
    if (*barrier == orvenum::Pipe::all)
      for (unsigned pipe = 0; pipe < kPipes; ++pipe)
        issue(process, Issued::Barrier, pipe, op);
    return 1;
  }
  // The cross-core counters and the block barriers order nothing between
  // the PIPEs of one core.
  if (isa<orvcube::SyncIntraWaitOp, orvvec::SyncIntraWaitOp,
          orvcube::SyncIntraArriveOp, orvvec::SyncIntraArriveOp,
          orvcube::SyncBlockArriveOp, orvcube::SyncBlockWaitOp,
          orvvec::SyncBlockArriveOp, orvvec::SyncBlockWaitOp, orvvec::MemBarOp>(
          op))
    return 1;
  return 0;
}

void CounterModel::runPipes(unsigned process) {
  ArrayRef<Issued> trace = issued[process];
  // The queue of each PIPE, in issue order, and the tickets of the gets.
  SmallVector<size_t> queues[kPipes];
  std::map<int64_t, size_t> nextTicket;
  SmallVector<size_t> ticket(trace.size(), 0);
  for (auto [index, instruction] : llvm::enumerate(trace)) {
    queues[instruction.pipe].push_back(index);
    if (instruction.kind == Issued::Get)
      ticket[index] = nextTicket[instruction.id]++;
  }
  size_t head[kPipes] = {};
  Clock clocks[kPipes] = {};
  struct Lock {
    size_t served = 0;
    std::optional<unsigned> holder;
    Clock released{};
  };
  std::map<int64_t, Lock> locks;
  std::map<std::tuple<unsigned, unsigned, int64_t>, std::deque<Clock>> events;
  auto join = [](Clock &into, const Clock &from) {
    for (unsigned k = 0; k < kPipes; ++k)
      into[k] = std::max(into[k], from[k]);
  };
  auto where = [&](const Issued &instruction) {
    return (Twine(processName(process)) + " PIPE " +
            orvenum::stringifyPipe(
                static_cast<orvenum::Pipe>(instruction.pipe)) +
            " " + instruction.op->getName().getStringRef() + " at " +
            instruction.key.str())
        .str();
  };

  while (true) {
    bool progressed = false, done = true;
    for (unsigned pipe = 0; pipe < kPipes; ++pipe) {
      while (head[pipe] < queues[pipe].size()) {
        size_t index = queues[pipe][head[pipe]];
        const Issued &instruction = trace[index];
        Clock &clock = clocks[pipe];
        if (instruction.kind == Issued::Get) {
          Lock &lock = locks[instruction.id];
          if (lock.holder || lock.served != ticket[index])
            break;
          lock.holder = pipe;
          join(clock, lock.released);
        } else if (instruction.kind == Issued::Release) {
          Lock &lock = locks[instruction.id];
          // A release of a lock its PIPE does not hold orders nothing.
          if (lock.holder != pipe) {
            report("lock misuse", where(instruction) + " releases Buffer ID " +
                                      Twine(instruction.id) +
                                      " that its PIPE does not hold");
          } else {
            ++clock[pipe];
            lock.released = clock;
            lock.holder.reset();
            ++lock.served;
          }
        } else if (instruction.kind == Issued::Notify) {
          ++clock[pipe];
          events[{pipe, instruction.peer, instruction.id}].push_back(clock);
        } else if (instruction.kind == Issued::Wait) {
          auto &tokens = events[{instruction.peer, pipe, instruction.id}];
          if (tokens.empty())
            break;
          join(clock, tokens.front());
          tokens.pop_front();
        } else if (instruction.kind == Issued::Barrier) {
          // Every PIPE must have reached this barrier.
          bool all = true;
          for (unsigned other = 0; other < kPipes && all; ++other)
            all = head[other] < queues[other].size() &&
                  trace[queues[other][head[other]]].op == instruction.op &&
                  trace[queues[other][head[other]]].kind == Issued::Barrier;
          if (!all)
            break;
          Clock joined{};
          for (unsigned other = 0; other < kPipes; ++other)
            join(joined, clocks[other]);
          for (unsigned other = 0; other < kPipes; ++other) {
            clocks[other] = joined;
            ++clocks[other][other];
            ++head[other];
          }
          progressed = true;
          continue;
        }
        ++clock[pipe];
        if (instruction.kind == Issued::Access)
          accesses[instruction.index].clock = clock;
        ++head[pipe];
        progressed = true;
      }
      done &= head[pipe] == queues[pipe].size();
    }
    if (done)
      break;
    if (!progressed) {
      for (unsigned pipe = 0; pipe < kPipes; ++pipe)
        if (head[pipe] < queues[pipe].size()) {
          const Issued &instruction = trace[queues[pipe][head[pipe]]];
          report("deadlock", where(instruction) + " blocks forever" +
                                 (instruction.kind == Issued::Get
                                      ? " on Buffer ID " + Twine(instruction.id)
                                      : Twine()));
        }
      return;
    }
  }
  // An event set on one PIPE and never waited on is left for whatever runs
  // next on the core.
  for (auto &[key, tokens] : events)
    if (!tokens.empty()) {
      auto [src, dst, id] = key;
      report("event left set",
             Twine(processName(process)) + " event " + Twine(id) + " from " +
                 orvenum::stringifyPipe(static_cast<orvenum::Pipe>(src)) +
                 " to " +
                 orvenum::stringifyPipe(static_cast<orvenum::Pipe>(dst)) +
                 " ends with " + Twine(tokens.size()) + " unconsumed");
    }
  for (auto &[id, lock] : locks)
    if (lock.holder)
      report(
          "lock left held",
          Twine(processName(process)) + " PIPE " +
              orvenum::stringifyPipe(static_cast<orvenum::Pipe>(*lock.holder)) +
              " still holds Buffer ID " + Twine(id) + " at the end");
}

void CounterModel::checkPipeData() {
  auto describe = [](const AccessEvent &event) {
    return (Twine(processName(event.process)) + " PIPE " +
            orvenum::stringifyPipe(static_cast<orvenum::Pipe>(event.pipe)) +
            " " + event.op->getName().getStringRef() + " at " +
            event.key.str() + (event.write ? " (write)" : " (read)"))
        .str();
  };
  // In issue order within each process.
  for (size_t i = 0; i < accesses.size(); ++i) {
    const AccessEvent &first = accesses[i];
    for (size_t j = i + 1; j < accesses.size(); ++j) {
      const AccessEvent &second = accesses[j];
      if (second.process != first.process || second.pipe == first.pipe ||
          !(first.write || second.write) || !overlaps(first, second))
        continue;
      if (first.clock[first.pipe] > second.clock[first.pipe])
        report("unordered access",
               describe(first) + " is not ordered before " + describe(second));
    }
  }
}

int CounterModel::step(Process &process) {
  Frame &frame = process.frames.back();
  if (frame.it == frame.block->end())
    return error(process, frame.owner, "block without terminator");
  Operation *op = &*frame.it;
  if (op->hasTrait<OpTrait::IsTerminator>())
    return finishRegion(process, op);
  return execute(process, op);
}

void CounterModel::run() {
  if (cube) {
    processes[0].id = 0;
    processes[0].subBlock = 0;
    if (!start(processes[0], cube))
      return;
  } else {
    processes[0].done = true;
  }
  for (unsigned p = 1; p < kProcesses; ++p) {
    processes[p].id = p;
    processes[p].subBlock = p - 1;
    if (!vector) {
      processes[p].done = true;
      continue;
    }
    if (!start(processes[p], vector))
      return;
  }

  while (true) {
    bool progressed = false, allDone = true;
    for (Process &process : processes) {
      while (!process.done) {
        int result = step(process);
        if (result < 0)
          return;
        if (result == 0)
          break;
        progressed = true;
        if (++steps > kStepLimit) {
          report("error", "step limit reached");
          return;
        }
      }
      allDone &= process.done;
    }
    if (allDone)
      break;
    if (!progressed) {
      for (Process &process : processes) {
        if (process.done)
          continue;
        Operation *op = &*process.frames.back().it;
        SourceKey key = keyOf(process, op);
        int64_t id = integer(process, op->getOperand(0)).value_or(-1);
        report("deadlock", Twine(processName(process.id)) +
                               " blocks forever in " +
                               op->getName().getStringRef() + " on counter " +
                               Twine(id) + " at " + key.str());
      }
      return;
    }
  }

  if (lockModel) {
    for (unsigned p = 0; p < kProcesses; ++p)
      runPipes(p);
    // Accesses a deadlock kept from running have no clock to check.
    if (!llvm::is_contained(kinds, "deadlock"))
      checkPipeData();
    return;
  }
  for (auto &[key, tokens] : channels)
    if (!tokens.empty())
      report("unbalanced", Twine("counter ") + Twine(std::get<1>(key)) + " " +
                               (std::get<0>(key) ? "cube->aiv" : "aiv") +
                               Twine(std::get<2>(key)) +
                               (std::get<0>(key) ? "" : "->cube") +
                               " ends at " + Twine(tokens.size()));
  checkData();
}

void CounterModel::checkData() {
  auto describe = [](const AccessEvent &event) {
    return (Twine(processName(event.process)) + " " +
            event.op->getName().getStringRef() + " at " + event.key.str())
        .str();
  };
  for (const AccessEvent &read : accesses) {
    if (read.write)
      continue;
    // The last writes before the read in source order.
    SmallVector<const AccessEvent *> latest;
    for (const AccessEvent &write : accesses) {
      if (!write.write || !overlaps(read, write) ||
          compareKeys(write.key, read.key) >= 0)
        continue;
      int order = latest.empty() ? 1 : compareKeys(write.key, latest[0]->key);
      if (order > 0)
        latest.clear();
      if (order >= 0)
        latest.push_back(&write);
    }
    // An uninitialized read: a UB read that no write before it reached in
    // its sub-block's UB, where a write before it reached the same bytes of
    // the other sub-block's UB (the store was meant for the other
    // sub-block).
    if (latest.empty() && read.space == orvenum::memref_space::kUB)
      for (const AccessEvent &write : accesses) {
        AccessEvent mirrored = write;
        mirrored.bank = read.bank;
        if (write.write && write.bank != read.bank &&
            overlaps(read, mirrored) && compareKeys(write.key, read.key) < 0) {
          report("uninitialized read",
                 describe(read) + " reads UB of sub-block " +
                     Twine(read.bank) + " that only " + describe(write) +
                     " wrote, for sub-block " + Twine(write.bank));
          break;
        }
      }
    // A UB read of what a cube store left in its sub-block's UB, handed to
    // it by one wait, after a later wait handed it a cube store into the same
    // bytes that did not write its sub-block's UB (the later store was meant
    // for it too). Stores for each sub-block that one wait hands over are
    // each sub-block's own.
    if (!latest.empty() && latest[0]->process == 0 && read.process != 0 &&
        read.space == orvenum::memref_space::kUB) {
      const AccessEvent *store = nullptr;
      bool reached = false;
      for (const AccessEvent &write : accesses) {
        AccessEvent mirrored = write;
        mirrored.bank = read.bank;
        if (!write.write || write.process != 0 || !overlaps(read, mirrored) ||
            compareKeys(write.key, read.key) >= 0 ||
            !happensBefore(write, read))
          continue;
        int order = store ? compareKeys(write.key, store->key) : 1;
        if (order > 0) {
          store = &write;
          reached = false;
        }
        if (order >= 0)
          reached |= write.bank == read.bank;
      }
      // The first wait of the reader that hands over a cube event.
      auto handedBy = [&](const AccessEvent &event) {
        ArrayRef<uint64_t> waits = handed[read.process];
        return llvm::lower_bound(waits, event.clock[0]) - waits.begin();
      };
      if (store && !reached && compareKeys(store->key, latest[0]->key) > 0 &&
          handedBy(*latest[0]) < handedBy(*store))
        report("stale read",
               describe(read) + " reads UB of sub-block " + Twine(read.bank) +
                   " that the last store handed to it, " + describe(*store) +
                   ", did not write (it wrote sub-block " + Twine(store->bank) +
                   "); it sees " + describe(*latest[0]));
    }
    for (const AccessEvent *write : latest)
      if (!happensBefore(*write, read))
        report("stale read", describe(read) +
                                 " runs before the write it must see, " +
                                 describe(*write));
    for (const AccessEvent &write : accesses)
      if (write.write && overlaps(read, write) &&
          compareKeys(read.key, write.key) < 0 && !happensBefore(read, write))
        report("stale read",
               describe(read) + " may see the later write " + describe(write));
  }
  for (const AccessEvent &first : accesses) {
    if (!first.write)
      continue;
    for (const AccessEvent &second : accesses) {
      if (&first == &second || !second.write || !overlaps(first, second))
        continue;
      int order = compareKeys(first.key, second.key);
      if (order < 0 && !happensBefore(first, second))
        report("unordered write",
               describe(first) + " may land after " + describe(second));
      if (order == 0 && first.process < second.process &&
          !happensBefore(first, second) && !happensBefore(second, first))
        report("unordered write", describe(first) + " and " + describe(second) +
                                      " are not ordered");
    }
  }
}

/// The rows of both models; `Derived::kLockModel` chooses the model.
template <typename Derived>
struct ModelPassBase : PassWrapper<Derived, OperationPass<ModuleOp>> {
  ModelPassBase() = default;
  ModelPassBase(const ModelPassBase &other)
      : PassWrapper<Derived, OperationPass<ModuleOp>>(other) {}

  typename Pass::template Option<std::string> args{
      *this, "args",
      llvm::cl::desc("Values of the integer arguments: N=v,v;M=v,..."),
      llvm::cl::init("")};

  void runOnOperation() override {
    ModuleOp module = this->getOperation();
    std::map<unsigned, SmallVector<int64_t>> table;
    SmallVector<StringRef> entries;
    StringRef(args).split(entries, ';', -1, /*KeepEmpty=*/false);
    for (StringRef entry : entries) {
      auto [index, values] = entry.split('=');
      unsigned argument;
      if (index.trim().getAsInteger(10, argument)) {
        module.emitError() << "bad argument entry '" << entry << "'";
        return this->signalPassFailure();
      }
      SmallVector<StringRef> items;
      values.split(items, ',', -1, /*KeepEmpty=*/false);
      for (StringRef item : items) {
        int64_t value;
        if (item.trim().getAsInteger(10, value)) {
          module.emitError() << "bad value '" << item << "'";
          return this->signalPassFailure();
        }
        table[argument].push_back(value);
      }
    }

    // Kernel groups in the order their functions appear.
    SmallVector<std::string> groups;
    std::map<std::string, std::pair<func::FuncOp, func::FuncOp>> members;
    module.walk([&](func::FuncOp function) {
      auto group = function->getAttrOfType<StringAttr>(attr::kKernelGroup);
      auto core = function->getAttrOfType<StringAttr>(attr::kCore);
      if (!group || !core || function.isExternal())
        return;
      std::string name = group.getValue().str();
      if (!members.count(name))
        groups.push_back(name);
      auto &pair = members[name];
      (core.getValue() == "aic" ? pair.first : pair.second) = function;
    });

    for (const std::string &group : groups) {
      auto [cube, vector] = members[group];
      // Accesses are placed in the common source program by their source
      // positions. The split functions of one kernel keep the location of
      // the function they were split from; when they differ, the positions
      // are those of a printed and re-parsed module, where the two cores'
      // operations stand on unrelated lines.
      if (!Derived::kLockModel && cube && vector &&
          cube.getLoc() != vector.getLoc()) {
        vector.emitError()
            << "the counter model needs the source positions of the kernel "
               "the cores were split from (print the lowered module with "
               "-mlir-print-debuginfo)";
        return this->signalPassFailure();
      }
      // Every combination of the listed values.
      SmallVector<std::pair<unsigned, ArrayRef<int64_t>>> columns;
      for (auto &[index, values] : table)
        columns.push_back({index, values});
      SmallVector<size_t> digits(columns.size(), 0);
      while (true) {
        std::map<unsigned, int64_t> row;
        std::string label = "row @" + group;
        for (auto [column, digit] : llvm::zip(columns, digits)) {
          row[column.first] = column.second[digit];
          label += " %arg" + std::to_string(column.first) + "=" +
                   std::to_string(column.second[digit]);
        }
        CounterModel model(cube, vector, row, Derived::kLockModel);
        model.run();
        llvm::outs() << label << ": "
                     << (model.kinds.empty() ? "ok"
                                             : llvm::join(model.kinds, ", "))
                     << "\n";
        for (const std::string &finding : model.findings)
          llvm::outs() << "  " << finding << "\n";
        size_t position = 0;
        while (position < digits.size() &&
               ++digits[position] == columns[position].second.size())
          digits[position++] = 0;
        if (position == digits.size())
          break;
      }
    }
  }
};

struct TestCrossCoreCounterModelPass
    : ModelPassBase<TestCrossCoreCounterModelPass> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCrossCoreCounterModelPass)
  static constexpr bool kLockModel = false;

  StringRef getArgument() const final {
    return "test-velkir-cross-core-counter-model";
  }
  StringRef getDescription() const final {
    return "Run the cross-core counters of each split kernel group for every "
           "row of argument values and print the verdicts";
  }
};

struct TestBufferLockModelPass : ModelPassBase<TestBufferLockModelPass> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestBufferLockModelPass)
  static constexpr bool kLockModel = true;

  StringRef getArgument() const final {
    return "test-velkir-buffer-lock-model";
  }
  StringRef getDescription() const final {
    return "Run the Buffer locks of each core of a lowered kernel, its PIPEs "
           "concurrently, for every row of argument values and print the "
           "verdicts";
  }
};

} // namespace

void mlir::velkir::test::registerTestCrossCoreCounterModelPass() {
  PassRegistration<TestCrossCoreCounterModelPass>();
  PassRegistration<TestBufferLockModelPass>();
}
