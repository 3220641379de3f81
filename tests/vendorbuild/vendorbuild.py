#!/usr/bin/env python3
"""Checks of Android.bp, the plugin's build file for a vendor image.

  compare  Android.bp against the CMake target prcryptoplugin (a JSON
           description written by CMake): sources, include folders, flags,
           version script, install place, platform libraries.
  build    Android.bp through mini-soong into a Makefile, and that Makefile
           run with the host stand-ins in place of the platform libraries.
  symbols  the library so built: the entry point defined, the platform
           symbols undefined.

Each exits non-zero after printing every problem it found.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

PLUGIN_MODULE = "libprcryptoplugin"
DEVICE_DEFAULTS = "prcryptoplugin_device_libs"
LOGGER = "liblog"
# Carries AString in the image. The plugin only passes an AString pointer
# along and the framework's base classes are headers, so an empty library
# stands in for it.
FRAMEWORK_LIBRARY = "libstagefright_foundation"
# CMake adds it only with PR_WERROR (on in CI's presets).
WERROR = "-Werror"

TOKEN = re.compile(r"""
    (?P<space>\s+|//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:[^"\\]|\\.)*")
  | (?P<int>-?\d+)
  | (?P<word>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[{}\[\]:,=+])
""", re.VERBOSE | re.DOTALL)


def tokens(text):
    pos = 0
    while pos < len(text):
        match = TOKEN.match(text, pos)
        if match is None:
            raise ValueError(f"Android.bp: cannot read {text[pos:pos + 20]!r}")
        pos = match.end()
        if match.lastgroup != "space":
            yield match.lastgroup, match.group()


class Reader:
    """Reads the part of the Blueprint language that Android.bp uses:
    modules whose properties are strings, integers, booleans, lists and
    maps. Variables and "+" are refused rather than guessed at."""

    def __init__(self, text):
        self.items = list(tokens(text))
        self.pos = 0

    def next(self, kind=None, value=None):
        if self.pos == len(self.items):
            raise ValueError("Android.bp: unexpected end")
        got_kind, got_value = self.items[self.pos]
        if (kind and got_kind != kind) or (value and got_value != value):
            raise ValueError(f"Android.bp: expected {value or kind}, found {got_value!r}")
        self.pos += 1
        return got_value

    def peek(self):
        return self.items[self.pos][1] if self.pos < len(self.items) else None

    def modules(self):
        found = []
        while self.peek() is not None:
            kind = self.next("word")
            found.append((kind, self.map()))
        return found

    def map(self):
        self.next(value="{")
        properties = {}
        while self.peek() != "}":
            name = self.next("word")
            self.next(value=":")
            properties[name] = self.value()
            if self.peek() != "}":
                self.next(value=",")
        self.next(value="}")
        return properties

    def value(self):
        kind, text = self.items[self.pos]
        if text == "{":
            return self.map()
        if text == "[":
            self.next()
            values = []
            while self.peek() != "]":
                values.append(self.value())
                if self.peek() != "]":
                    self.next(value=",")
            self.next(value="]")
            return values
        self.next()
        if self.peek() == "+":
            raise ValueError("Android.bp: '+' is not read here")
        if kind == "string":
            return json.loads(text)
        if kind == "int":
            return int(text)
        if text in ("true", "false"):
            return text == "true"
        raise ValueError(f"Android.bp: cannot read value {text!r}")


def read_blueprint(path):
    modules = {}
    for kind, properties in Reader(Path(path).read_text()).modules():
        modules[properties.get("name")] = (kind, properties)
    return modules


def plugin_module(modules):
    if PLUGIN_MODULE not in modules:
        raise ValueError(f"Android.bp has no module {PLUGIN_MODULE}")
    return modules[PLUGIN_MODULE]


def device_libraries(modules):
    kind, properties = modules.get(DEVICE_DEFAULTS, (None, {}))
    return kind, properties.get("shared_libs", [])


def relative_paths(paths, source_dir):
    return {os.path.relpath(Path(source_dir, p).resolve(), source_dir) for p in paths if p}


def cmake_flags(target):
    flags = [option for option in target["compile_options"] if option]
    flags += ["-D" + definition for definition in target["compile_definitions"] if definition]
    if target["cxx_visibility_preset"]:
        flags.append("-fvisibility=" + target["cxx_visibility_preset"])
    if target["visibility_inlines_hidden"]:
        flags.append("-fvisibility-inlines-hidden")
    return flags


def cmake_cpp_std(target):
    dialect = "gnu++" if target["cxx_extensions"] else "c++"
    return dialect + target["cxx_standard"]


def compare_set(problems, what, cmake, blueprint):
    for item in sorted(cmake - blueprint):
        problems.append(f"{what} only in the CMake target: {item}")
    for item in sorted(blueprint - cmake):
        problems.append(f"{what} only in Android.bp: {item}")


def check_install(problems, kind, plugin):
    expected = {"kind": "cc_library_shared", "vendor": True, "relative_install_path": "mediadrm"}
    found = {"kind": kind, "vendor": plugin.get("vendor"),
             "relative_install_path": plugin.get("relative_install_path")}
    for name, value in expected.items():
        if found[name] != value:
            problems.append(f"{PLUGIN_MODULE}: {name} is {found[name]!r}, not {value!r}")


def check_files(problems, target, plugin, source_dir):
    srcs = plugin.get("srcs", [])
    if len(srcs) != len(set(srcs)):
        problems.append("Android.bp lists a source twice")
    compare_set(problems, "source", relative_paths(target["sources"], source_dir),
                relative_paths(srcs, source_dir))
    public = relative_paths(target["interface_include_directories"], source_dir)
    compare_set(problems, "exported include folder", public,
                relative_paths(plugin.get("export_include_dirs", []), source_dir))
    compare_set(problems, "private include folder",
                relative_paths(target["include_directories"], source_dir) - public,
                relative_paths(plugin.get("local_include_dirs", []), source_dir))

    scripts = [option.split("--version-script=", 1)[1]
               for option in target["link_options"] if "--version-script=" in option]
    script = plugin.get("version_script")
    if script is None or relative_paths([script], source_dir) != relative_paths(scripts, source_dir):
        problems.append(f"Android.bp's version script {script} is not the one the CMake "
                        f"target links with: {' '.join(scripts) or 'none'}")


def check_flags(problems, target, plugin):
    if WERROR not in plugin.get("cflags", []):
        problems.append(f"Android.bp: cflags lack {WERROR}")
    compare_set(problems, "flag", set(cmake_flags(target)) - {WERROR},
                set(plugin.get("cflags", []) + plugin.get("cppflags", [])) - {WERROR})
    if plugin.get("cpp_std") != cmake_cpp_std(target):
        problems.append(f"Android.bp: cpp_std is {plugin.get('cpp_std')!r}, "
                        f"the CMake target compiles with {cmake_cpp_std(target)!r}")
    # The version script exports the class's type info: both builds need RTTI.
    cmake_rtti = "-fno-rtti" not in target["compile_options"]
    if plugin.get("rtti", False) != cmake_rtti:
        problems.append(f"Android.bp: rtti is {plugin.get('rtti', False)}, CMake's is {cmake_rtti}")


def check_libraries(problems, modules, plugin):
    defaults_kind, device_libs = device_libraries(modules)
    if defaults_kind != "cc_defaults" or not device_libs:
        problems.append(f"Android.bp: the device's libraries belong in cc_defaults {DEVICE_DEFAULTS}")
    if plugin.get("defaults") != [DEVICE_DEFAULTS]:
        problems.append(f"{PLUGIN_MODULE} does not take its defaults from {DEVICE_DEFAULTS}")
    for library in (LOGGER, FRAMEWORK_LIBRARY):
        if library not in plugin.get("shared_libs", []):
            problems.append(f"{PLUGIN_MODULE}: shared_libs lack {library}")


def compare(args):
    source_dir = Path(args.source_dir).resolve()
    target = json.loads(Path(args.cmake_target).read_text())
    modules = read_blueprint(source_dir / "Android.bp")
    kind, plugin = plugin_module(modules)
    problems = []
    check_install(problems, kind, plugin)
    check_files(problems, target, plugin, source_dir)
    check_flags(problems, target, plugin)
    check_libraries(problems, modules, plugin)
    flags = plugin.get("cflags", []) + plugin.get("cppflags", [])
    return report(problems, f"Android.bp matches the CMake target: {len(plugin['srcs'])} sources, "
                            f"flags {' '.join(flags)}, cpp_std {plugin['cpp_std']}, "
                            f"version script {plugin['version_script']}")


def report(problems, success):
    if problems:
        print("\n".join(problems))
        return 1
    print(success)
    return 0


def run(command, cwd, env=None, log=None):
    result = subprocess.run(command, cwd=cwd, env=env, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if log is not None:
        Path(log).write_text(result.stdout)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


def edit(text, old, new, what):
    if text.count(old) != 1:
        raise RuntimeError(f"mini-soong's Makefile changed shape: {what} ({old!r}) not found once")
    return text.replace(old, new)


def build(args):
    source_dir = Path(args.source_dir).resolve()
    work = Path(args.work_dir)
    modules = read_blueprint(source_dir / "Android.bp")
    _, plugin = plugin_module(modules)
    _, device_libs = device_libraries(modules)

    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    # mini-soong writes paths relative to the recipe; the source tree seen
    # as src/ keeps every build output in the work folder.
    (work / "src").symlink_to(source_dir)

    # The stand-ins under the names Android.bp links with.
    for library in device_libs + plugin.get("shared_libs", []):
        link = work / f"{library}.so"
        if library == LOGGER:
            link.symlink_to(Path(args.logger).resolve())
        elif library in device_libs:
            link.symlink_to(Path(args.trusted_client).resolve())
        elif library == FRAMEWORK_LIBRARY:
            run([args.cc, "-shared", "-o", str(link), "-x", "c", "/dev/null"], cwd=work)
        else:
            raise RuntimeError(f"no host stand-in for {library}")

    # mini-soong asks dpkg-architecture (from dpkg-dev) unless told.
    env = dict(os.environ)
    env["DEB_HOST_ARCH"] = run(["dpkg", "--print-architecture"], cwd=work).strip()
    env["DEB_HOST_MULTIARCH"] = run([args.cc, "-print-multiarch"], cwd=work).strip()
    run([args.mini_soong, "src/Android.bp", "Makefile"], cwd=work, env=env)

    makefile = work / "Makefile"
    text = makefile.read_text()
    # mini-soong ignores cpp_std and compiles C++ as C++11.
    text = edit(text, "-std=c++11", f"-std={plugin['cpp_std']}", "the C++ standard")
    # The image links shared libraries with --no-undefined: every platform
    # symbol must come from a library that Android.bp names. -L. finds the
    # stand-ins before anything installed on the host.
    ldflags = f"{PLUGIN_MODULE}_LDFLAGS  = $({DEVICE_DEFAULTS}_LDFLAGS)"
    text = edit(text, ldflags, ldflags + " -L. -Wl,--no-undefined", "the module's LDFLAGS")
    makefile.write_text(text)

    output = run([args.make, "-C", str(work), f"CC={args.cc}"], cwd=work, env=env,
                 log=work / "build.log")
    print("\n".join(output.splitlines()[-args.log_lines:]))
    library = work / f"{PLUGIN_MODULE}.so"
    if not library.exists():
        print(f"{library} was not built")
        return 1
    print(f"built {library.resolve()}")
    return 0


def symbol_names(nm, options, library):
    output = run([nm, "-D", options, library], cwd=".")
    return {line.split()[-1].split("@")[0] for line in output.splitlines() if line.strip()}


def symbols(args):
    problems = []
    if "createCryptoFactory" not in symbol_names(args.nm, "--defined-only", args.library):
        problems.append("createCryptoFactory is not defined")
    undefined = symbol_names(args.nm, "--undefined-only", args.library)
    for name in args.undefined.split(","):
        if name not in undefined:
            problems.append(f"platform symbol not undefined: {name}")
    return report(problems, f"{args.library}: createCryptoFactory defined, platform symbols undefined")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)

    p = commands.add_parser("compare")
    p.add_argument("--source-dir", required=True)
    p.add_argument("--cmake-target", required=True, help="JSON written by CMake")
    p.set_defaults(run=compare)

    p = commands.add_parser("build")
    p.add_argument("--source-dir", required=True)
    p.add_argument("--work-dir", required=True)
    p.add_argument("--logger", required=True, help="the logger's stand-in")
    p.add_argument("--trusted-client", required=True,
                   help="the trusted client and secure copy stand-in")
    p.add_argument("--mini-soong", default="mini-soong")
    p.add_argument("--make", default="make")
    p.add_argument("--cc", default="cc")
    p.add_argument("--log-lines", type=int, default=8)
    p.set_defaults(run=build)

    p = commands.add_parser("symbols")
    p.add_argument("--library", required=True)
    p.add_argument("--nm", default="nm")
    p.add_argument("--undefined", required=True, help="platform symbols, comma separated")
    p.set_defaults(run=symbols)

    args = parser.parse_args()
    try:
        return args.run(args)
    except (ValueError, RuntimeError) as error:
        print(error)
        return 1


if __name__ == "__main__":
    sys.exit(main())
