<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Cli</name>
    <message>
        <source>同步时钟</source>
        <translation>Sync clock</translation>
    </message>
    <message>
        <source>通信接口选择以太网或WiFi再开始扫描</source>
        <translation>Choose Ethernet or WiFi as the interface before starting a scan</translation>
    </message>
</context>
</TS>
