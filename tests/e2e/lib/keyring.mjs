// A private D-Bus session with a fresh, unlocked keyring, for tests of what the app keeps in the Secret Service.

import { execFileSync, spawnSync } from 'node:child_process';

// The app never sees another keyring; `lookup` reads the secret of a (service, account) entry, or null.
export function startKeyring(profile) {
  const out = execFileSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'], {
    encoding: 'utf8',
  });
  const [address, pid] = out.trim().split('\n');
  const env = {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: address,
    HOME: profile.home,
    XDG_DATA_HOME: profile.dataHome,
    XDG_RUNTIME_DIR: profile.runtimeDir,
  };
  delete env.DISPLAY;
  execFileSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
    input: 'pass',
    env,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  // The daemon returns before it has taken its name on the bus: a secret stored in that moment hung its file
  // until the file's time-out.
  const serving = () =>
    /boolean true/.test(spawnSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'],
    { env, encoding: 'utf8' }).stdout);
  const end = Date.now() + 10000;
  while (!serving()) {
    if (Date.now() > end) throw new Error('the test keyring did not come on the session bus');
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 50);
  }
  const lookup = (service, account) => {
    try {
      return execFileSync('secret-tool', ['lookup', 'service', service, 'account', account], { env, encoding: 'utf8' });
    } catch {
      return null;
    }
  };
  return { address, lookup, stop: () => process.kill(Number(pid)) };
}

