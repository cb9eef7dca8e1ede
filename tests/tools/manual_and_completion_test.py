#!/usr/bin/python3
"""The manual pages and kvtool's bash completion against the programs themselves.

Usage: manual_and_completion_test.py KVTOOL KVPRO COMPLETION KVTOOL_PAGE KVPRO_PAGE

- Both manual pages render without a warning: groff -ww -man and mandoc -T lint say nothing.
- Every command kvtool --help lists, and every option of its synopsis (kvtool COMMAND --help),
  is described in the command's help text, in kvtool.1, and offered by the completion; the
  completion offers no command or option the program does not have. kvpro.1 describes every
  option kvpro --help names. So an option added to a command cannot go unseen by the others.
Prints each disagreement; exits 1 when there is one. A missing tool is a failure naming its package.
"""
import re
import shutil
import subprocess
import sys

kvtool, kvpro, completion, kvtool_page, kvpro_page = sys.argv[1:6]
problems = []


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def lint(page):
    for tool, package, args in (("groff", "groff-base", ["groff", "-ww", "-man", "-z", page]),
                                ("mandoc", "mandoc", ["mandoc", "-T", "lint", page])):
        if not shutil.which(tool):
            problems.append(f"{tool} is missing (package {package})")
            continue
        done = run(args)
        said = (done.stdout + done.stderr).strip()
        if done.returncode != 0 or said:
            problems.append(f"{tool} on {page}: exit {done.returncode}\n{said}")


def roff(option):
    # How an option is written in a page's source: every hyphen escaped.
    return option.replace("-", "\\-")


def completed(words):
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kvtool; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    done = run(["bash", "-c", script, "bash", completion, *words])
    if done.returncode != 0:
        problems.append(f"completion of {words}: exit {done.returncode}: {done.stderr}")
    return set(filter(None, done.stdout.split("\n")))


lint(kvtool_page)
lint(kvpro_page)
kvtool_source = open(kvtool_page, encoding="utf-8").read()
kvpro_source = open(kvpro_page, encoding="utf-8").read()

listing = run([kvtool, "--help"])
commands = re.findall(r"^  kvtool ([a-z]+)\b", listing.stdout, re.M)
if listing.returncode != 0 or not commands:
    problems.append(f"kvtool --help: exit {listing.returncode}, no commands listed:\n{listing.stdout}{listing.stderr}")

first_words = completed(["kvtool", ""])
expected_first = set(commands) | {"help", "--help", "--version"}
if first_words != expected_first:
    problems.append(f"completion of the command: offers {sorted(first_words)}, the program has {sorted(expected_first)}")

for command in commands:
    shown = run([kvtool, command, "--help"])
    usage, _, help_text = shown.stdout.partition("\n\n")
    if shown.returncode != 0 or not usage.startswith(f"usage: kvtool {command}") or not help_text.strip():
        problems.append(f"kvtool {command} --help: exit {shown.returncode}, no usage and help:\n{shown.stdout}")
        continue
    options = set(re.findall(r"--[a-z][a-z-]*", usage))
    for option in sorted(options):
        if option not in help_text:
            problems.append(f"kvtool {command} --help: {option} is in the synopsis but not described")
        if roff(option) not in kvtool_source:
            problems.append(f"kvtool.1: {command}'s option {option} is not described")
    if not re.search(rf'^\.B[I]? "?{command}\b', kvtool_source, re.M):
        problems.append(f"kvtool.1: the command {command} has no entry")
    offered = completed(["kvtool", command, "--"])
    if offered != options | {"--help"}:
        problems.append(f"completion of kvtool {command} --: offers {sorted(offered)}, "
                        f"the command has {sorted(options | {'--help'})}")

editor = run([kvpro, "--help"])
for option in sorted(set(re.findall(r"--[a-z][a-z-]*", editor.stdout))):
    if roff(option) not in kvpro_source:
        problems.append(f"kvpro.1: the option {option} of kvpro --help is not described")
if editor.returncode != 0:
    problems.append(f"kvpro --help: exit {editor.returncode}")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
