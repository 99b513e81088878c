import type { InputHTMLAttributes } from 'react';

/** A masked field of the password dialogs. */
export function PasswordInput(props: InputHTMLAttributes<HTMLInputElement>) {
  return (
    <input
      type="password"
      autoComplete="off"
      spellCheck={false}
      className="h-9 w-full rounded-md border border-edge bg-surface-1 px-3 text-[13px] text-ink outline-none placeholder:text-ink-faint focus:border-accent"
      {...props}
    />
  );
}
