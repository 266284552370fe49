# RUN: %python -u %s
#
# The parts of the bindings stand-in that the extension modules rely on: the
# current context, the live map from an MLIR context to its Python Context,
# capsules, the type caster registry and diagnostic handlers.

import gc
import weakref

from tolverndsl._mlir import ir

# Context.current follows `with` blocks, innermost first.
outer, inner = ir.Context(), ir.Context()
assert ir.Context.current is None
with outer:
    with inner:
        assert ir.Context.current is inner
    assert ir.Context.current is outer
assert ir.Context.current is None

# Objects found through a handle give back the very Context object.
with outer:
    operation = ir.Operation.parse("builtin.module {}")
    f32 = ir.Type.parse("f32")
    location = ir.Location.unknown()
assert operation.context is outer and f32.context is outer
assert location.context is outer
assert ir.Type._CAPICreate(f32._CAPIPtr).context is outer
assert str(operation).strip() == "module {\n}"
assert repr(f32) == "Type(f32)" and str(f32) == "f32"
assert f32 == ir.Type.parse("f32", outer) and f32 != operation
assert hash(f32) == hash(ir.Type.parse("f32", outer))
assert f32.typeid == ir.TypeID._CAPICreate(f32.typeid._CAPIPtr)

# The objects made in a context keep it alive.
alive = weakref.ref(outer)
del outer, location
gc.collect()
assert alive() is not None
del operation, f32
gc.collect()
assert alive() is None

# A registered caster hands out every type of its kind (here every integer
# type); other kinds stay plain Types. A second caster for the
# same kind needs replace=True.
context = ir.Context()
i8 = ir.Type.parse("i8", context)


class Wrapped(ir.Type):
    pass


caster = ir.register_type_caster(i8.typeid)(lambda t: ("cast", str(t)))
assert ir.Type.parse("i8", context) == ("cast", "i8")
assert ir.Type.parse("i16", context) == ("cast", "i16")
f16 = ir.Type.parse("f16", context)
assert type(f16) is ir.Type and f16.maybe_downcast() is f16
try:
    ir.register_type_caster(i8.typeid)(lambda t: t)
    raise AssertionError("a second caster was accepted")
except ValueError:
    pass
ir.register_type_caster(i8.typeid, replace=True)(lambda t: Wrapped(t))
assert type(ir.Type.parse("i8", context)) is Wrapped

# A diagnostic handler sees each diagnostic with its notes; one that answers
# True handles it, and a detached one sees nothing more. The holder of a
# handler does not keep its context alive.
seen = []
context = ir.Context()
handler = context.attach_diagnostic_handler(
    lambda d: seen.append((d.severity, str(d.location), d.message,
                           [(n.severity, n.message) for n in d.notes])) or True)
try:
    ir.Module.parse("func.func @k() { return }", context)
    raise AssertionError("a module of an unloaded dialect parsed")
except ValueError:
    pass
assert len(seen) == 1, seen
severity, where, message, notes = seen[0]
assert severity == ir.DiagnosticSeverity.ERROR
assert where == 'loc("-":1:1)', where
assert message == "Dialect `func' not found for custom op 'func.func' ", message
assert len(notes) == 1 and notes[0][0] == ir.DiagnosticSeverity.NOTE, notes
assert notes[0][1].startswith("Registered dialects: builtin"), notes
assert handler.attached
handler.detach()
assert not handler.attached
handler.detach()
try:
    ir.Module.parse("func.func @k() { return }", context)
except ValueError:
    pass
assert len(seen) == 1, seen
alive = weakref.ref(context)
del context
gc.collect()
assert alive() is None
