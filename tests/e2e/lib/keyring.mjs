// A private D-Bus session with a fresh, unlocked keyring, for tests of what the app keeps in the Secret Service.

import { execFileSync } from 'node:child_process';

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
  const lookup = (service, account) => {
    try {
      return execFileSync('secret-tool', ['lookup', 'service', service, 'account', account], { env, encoding: 'utf8' });
    } catch {
      return null;
    }
  };
  return { address, lookup, stop: () => process.kill(Number(pid)) };
}

