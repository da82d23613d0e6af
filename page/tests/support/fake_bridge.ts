// A stand-in for the shell's injected bridge, installed before the page's
// scripts run. It records every call; tests send events through `emitEvent`.
import type { Page } from 'playwright-core';
import { kInitialStatus } from '../../src/install_status';

export type ChannelAnswer = { kind: 'answer'; value: unknown } | { kind: 'reject'; value: unknown } | { kind: 'never' };

// A call, with the arguments when the page gave some.
export type BridgeCall =
  | [kind: 'invoke' | 'listen' | 'unlisten', name: string]
  | [kind: 'invoke', name: string, args: Record<string, unknown>];

export interface FakeShellOptions {
  channel: ChannelAnswer;
  // The answer to get_install_status; the status before any flow when absent.
  status?: unknown;
}

declare global {
  interface Window {
    __fakeShell?: { calls: BridgeCall[]; emit(event: string, payload: unknown): void };
  }
}

function install(options: FakeShellOptions) {
  const calls: BridgeCall[] = [];
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const answer = options.channel;
  window.__fakeShell = {
    calls,
    emit(event, payload) {
      for (const handler of handlers.get(event) ?? []) handler(payload);
    },
  };
  window.__VANTEL__ = {
    invoke(command, args) {
      calls.push(args === undefined ? ['invoke', command] : ['invoke', command, args]);
      switch (command) {
        case 'get_channel_info':
          if (answer.kind === 'never') return new Promise(() => {});
          return answer.kind === 'reject' ? Promise.reject(answer.value) : Promise.resolve(answer.value);
        case 'get_install_status':
          return Promise.resolve(options.status);
        // The flow it starts reports through events; the call itself stays open.
        case 'download_app':
          return new Promise(() => {});
        case 'quit_installer':
        case 'plugin:opener|open_url':
          return Promise.resolve(null);
        default:
          return Promise.reject(`command ${command} not allowed`);
      }
    },
    listen(event, handler) {
      calls.push(['listen', event]);
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return Promise.resolve(() => {
        calls.push(['unlisten', event]);
        set.delete(handler);
      });
    },
  };
}

export async function installFakeBridge(page: Page, options: FakeShellOptions): Promise<void> {
  await page.addInitScript(install, { ...options, status: options.status ?? kInitialStatus });
}

export async function emitEvent(page: Page, event: string, payload: unknown): Promise<void> {
  await page.evaluate(([e, p]) => window.__fakeShell!.emit(e, p), [event, payload] as const);
}

export async function bridgeCalls(page: Page): Promise<BridgeCall[]> {
  return page.evaluate(() => window.__fakeShell!.calls);
}
