// The page's only way to the native side. The window shell injects
// `window.__VANTEL__` before the page's scripts run; tests inject a fake.

export type Unlisten = () => void;

export interface Bridge {
  // Resolves with the command's JSON answer, rejects with its error value.
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  // The handler receives each event's payload as sent by the native side.
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __VANTEL__?: Bridge;
  }
}

function injected(): Bridge {
  const bridge = window.__VANTEL__;
  if (!bridge) throw new Error('window shell bridge is missing');
  return bridge;
}

// Looked up on every call, so a page opened outside the shell fails like a
// rejected command instead of breaking at start.
export const shellBridge: Bridge = {
  async invoke(command, args) {
    return injected().invoke(command, args);
  },
  async listen(event, handler) {
    return injected().listen(event, handler);
  },
};
