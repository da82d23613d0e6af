import { render } from 'preact';
import { App } from './app';
import { shellBridge } from './bridge';
import './styles.css';

render(<App bridge={shellBridge} />, document.getElementById('app')!);
