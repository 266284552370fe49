# The core IR classes of the stand-in bindings, defined by the native part.
from ._native.ir import *  # noqa: F401,F403
