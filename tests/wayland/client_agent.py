"""One of the test's own Wayland clients (wire.Client's kind) run as the
compositor's user, for the compositors that tell clients apart by who they
are (kwin offers its fake input only to a client whose program it can see).
Run by compositors.UserClient, which calls its methods:

    client_agent.py MODULE CLASS ARGUMENT...   # the object made, then "{}" printed

then one JSON line a call on standard input, ["method", argument...], each
answered with one JSON line, {"value": ...} or {"error": "..."}.
"""

import importlib
import json
import sys


def main():
    module, name = sys.argv[1:3]
    made = getattr(importlib.import_module(module), name)(*[json.loads(a) for a in sys.argv[3:]])
    print("{}", flush=True)
    for line in sys.stdin:
        method, *arguments = json.loads(line)
        try:
            answer = {"value": getattr(made, method)(*arguments)}
        except Exception as error:  # what went wrong goes back to the test, which judges it
            answer = {"error": "%s: %s" % (type(error).__name__, error)}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
