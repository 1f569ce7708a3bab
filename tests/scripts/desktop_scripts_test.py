#!/usr/bin/env python3
"""What a desktop user's copy needs of the scripts: scripts/run installs only what building and
running the program takes, every other script installs what it needs itself, and
scripts/set-capabilities gives the program built here what a plain user's sweep needs where the
kernel lets nobody open datagram ICMP sockets (Debian's ping_group_range "1 0").

    tests/scripts/desktop_scripts_test.py <source dir>

The capability cases need root's powers over other users (they give a file capabilities and
switch to another user); they are skipped without them, as under scripts/test's
`unshare --map-root-user` for a desktop user, where uid 0 stands for that user alone.
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE = None

# What the test lab, the peers and the test and fuzz builds bring: nothing a user who only wants
# to try or package the program should get.
TEST_ONLY = {"openssh-server", "samba", "snmpd", "dnsmasq-base", "nmap", "arp-scan", "fping", "clang",
             "libclang-rt-dev", "googletest", "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "xvfb",
             "sqlite3"}
NOBODY = 65534
WANTED = "cap_net_admin,cap_net_raw=ep"
# A plain user's PATH on Debian (/etc/login.defs, /etc/profile): no sbin folder, where getcap,
# setcap and sysctl are.
DEBIAN_USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"


def maps_root_over(kind, highest):
    """Whether /proc/self/<kind>_map maps id 0 to 0 for every id up to `highest`."""
    try:
        with open("/proc/self/%s_map" % kind) as f:
            lines = [line.split() for line in f]
    except OSError:
        return False
    return any(len(f) == 3 and f[0] == "0" and f[1] == "0" and int(f[2]) > highest for f in lines)


def why_not_root():
    """Why this process lacks root's powers over other users; None when it has them. In a user
    namespace that maps only the desktop user's own id, uid 0 can neither give a file capabilities
    that count outside nor become nobody."""
    if os.geteuid() != 0:
        return "giving capabilities and becoming another user need root"
    if not (maps_root_over("uid", NOBODY) and maps_root_over("gid", NOBODY)):
        return "uid 0 here is a user namespace's, without root's powers over other users"
    return None


def tool(name):
    """An administration tool wherever Debian keeps it, whatever this process's PATH holds."""
    found = shutil.which(name, path=os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"]))
    if not found:
        raise unittest.SkipTest("no %s" % name)
    return found


def packages(*sets):
    out = subprocess.run([os.path.join(SOURCE, "scripts/install-deps"), "--list", *sets], check=True,
                         capture_output=True, text=True).stdout
    return set(out.split())


class InstallDepsSets(unittest.TestCase):
    def test_each_script_installs_what_it_needs_and_no_more(self):
        program, package, test, fuzz = (packages(s) for s in ("program", "package", "test", "fuzz"))
        self.assertEqual(program & TEST_ONLY, set())
        self.assertEqual(package & TEST_ONLY, set())
        self.assertIn("libcap2-bin", program)  # scripts/run's setcap
        self.assertIn("dpkg-dev", package)
        self.assertLessEqual(program, package)
        self.assertLessEqual(package, test)
        self.assertLessEqual(TEST_ONLY - {"clang", "libclang-rt-dev"}, test)
        self.assertLessEqual({"clang", "libclang-rt-dev", "libgtest-dev"} | program, fuzz)
        self.assertEqual(packages(), program)

        # Which set each script asks for (scripts/fuzz asked for none and failed without clang).
        for script, wanted in [("run", "program"), ("package", "package"), ("test", "test"), ("tsan", "test"),
                               ("fuzz", "fuzz")]:
            with self.subTest(script=script):
                with open(os.path.join(SOURCE, "scripts", script)) as f:
                    self.assertIn("scripts/install-deps %s\n" % wanted, f.read())

    def test_an_unknown_set_installs_nothing(self):
        done = subprocess.run([os.path.join(SOURCE, "scripts/install-deps"), "tests"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn('no set "tests"', done.stderr)


@unittest.skipIf(why_not_root(), why_not_root())
class SetCapabilities(unittest.TestCase):
    """A copy of Debian's python3 stands in for the program: it opens the ICMP sockets itself."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        os.chmod(self.dir, 0o755)
        python = os.path.realpath("/usr/bin/python3")
        if not os.path.exists(python):
            self.skipTest("no /usr/bin/python3")
        self.program = os.path.join(self.dir, "quarvelin")
        shutil.copy(python, self.program)
        os.chmod(self.program, 0o755)
        # The user's sudo: notes what it is asked to run, runs nothing.
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin, 0o755)
        self.sudo_log = os.path.join(self.dir, "sudo.log")
        with open(self.sudo_log, "w"):
            pass
        os.chmod(self.sudo_log, 0o666)
        sudo = os.path.join(self.bin, "sudo")
        with open(sudo, "w") as f:
            f.write('#!/bin/sh\necho "$*" >>%s\n' % self.sudo_log)
        os.chmod(sudo, 0o755)
        # Run from a copy: the source tree may lie where the other user cannot reach it.
        self.script = os.path.join(self.dir, "set-capabilities")
        shutil.copy(os.path.join(SOURCE, "scripts/set-capabilities"), self.script)
        os.chmod(self.script, 0o755)

    def as_nobody(self, *command, **kwargs):
        env = {"PATH": self.bin + ":" + DEBIAN_USER_PATH, "LC_ALL": "C"}
        return subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--",
                               *command], capture_output=True, text=True, env=env, **kwargs)

    def set_capabilities(self):
        return self.as_nobody(self.script, self.program)

    def sudo_calls(self):
        with open(self.sudo_log) as f:
            return f.read().splitlines()

    def opens(self, kind):
        """What the program, run by a plain user in a network namespace with Debian's
        ping_group_range, gets when it opens an ICMP socket of that kind: "ok" or the error's name."""
        code = ("import errno, socket\n"
                "try:\n"
                "    socket.socket(socket.AF_INET, socket.%s, socket.IPPROTO_ICMP).close(); print('ok')\n"
                "except OSError as e:\n"
                "    print(errno.errorcode[e.errno])\n" % kind)
        # The namespace is made as root, then the user runs in it.
        done = subprocess.run(["unshare", "--net", "--", "sh", "-c",
                               '"$2" -q -w net.ipv4.ping_group_range="1 0" && exec setpriv --reuid=%d --regid=%d '
                               '--clear-groups -- "$0" -c "$1"' % (NOBODY, NOBODY), self.program, code, tool("sysctl")],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def test_a_plain_user_is_asked_once_per_link_and_then_sweeps(self):
        self.assertEqual((self.opens("SOCK_RAW"), self.opens("SOCK_DGRAM")), ("EPERM", "EACCES"))

        asked = self.set_capabilities()
        self.assertEqual(asked.returncode, 0, asked.stderr)
        self.assertIn("needs %s" % WANTED, asked.stdout)
        self.assertIn("sudo", asked.stdout)
        self.assertEqual(len(self.sudo_calls()), 1)

        # What sudo would have done; with the capabilities in place nobody is asked again, though
        # getcap is not on the user's PATH.
        subprocess.run([tool("setcap"), WANTED, self.program], check=True)
        again = self.set_capabilities()
        self.assertEqual((again.returncode, again.stdout), (0, ""))
        # sudo was handed setcap's own path, which the user's PATH does not lead to.
        (call,) = self.sudo_calls()
        setcap, *arguments = call.split(" ")
        self.assertEqual((os.path.basename(setcap), arguments), ("setcap", [WANTED, self.program]))
        self.assertTrue(os.path.isabs(setcap) and os.access(setcap, os.X_OK), setcap)
        self.assertEqual(self.opens("SOCK_RAW"), "ok")

        # A new link is a new file without them: asked again.
        shutil.copy(os.path.realpath("/usr/bin/python3"), self.program + ".new")
        os.replace(self.program + ".new", self.program)
        self.assertEqual(self.set_capabilities().returncode, 0)
        self.assertEqual(len(self.sudo_calls()), 2)

    def test_a_nosuid_file_system_is_named_and_nobody_is_asked(self):
        """A checkout on a file system mounted nosuid, as a desktop mounts a USB disk: the kernel
        ignores the program's capabilities there, set or not, so the user is told instead of asked."""
        usb = os.path.join(self.dir, "usb")
        os.mkdir(usb, 0o755)
        program = os.path.join(usb, "quarvelin")
        for capabilities in ("", WANTED):
            with self.subTest(capabilities=capabilities or "none"):
                # A mount namespace of the test's own: the mount goes with it.
                done = subprocess.run(
                    ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                     'mount -t tmpfs -o nosuid,mode=0755 qv-usb "$1" && cp "$2" "$3" && chmod 0755 "$3" && '
                     '{ [ -z "$4" ] || "$5" "$4" "$3"; } && '
                     'exec setpriv --reuid=%d --regid=%d --clear-groups -- env PATH="$6" LC_ALL=C "$7" "$3"'
                     % (NOBODY, NOBODY), "sh", usb, self.program, program, capabilities, tool("setcap"),
                     self.bin + ":" + DEBIAN_USER_PATH, self.script],
                    capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("%s lies on %s, a file system mounted nosuid" % (program, usb), done.stderr)
                self.assertIn("cannot sweep with ICMP", done.stderr)
                self.assertEqual(self.sudo_calls(), [])

    def test_root_is_not_asked(self):
        done = subprocess.run([self.script, self.program], capture_output=True,
                              text=True, env={"PATH": self.bin + ":" + DEBIAN_USER_PATH})
        self.assertEqual((done.returncode, done.stdout, self.sudo_calls()), (0, "", []))

    def test_a_refused_sudo_still_starts_the_program(self):
        with open(os.path.join(self.bin, "sudo"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        done = self.set_capabilities()
        self.assertEqual(done.returncode, 0)
        self.assertIn("could not set them", done.stderr)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
