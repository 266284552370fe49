# The pass manager of the stand-in bindings, defined by the native part.
from ._native.passmanager import *  # noqa: F401,F403
